// Pictures of the loaded view of the demo log, beside the test program, to look at: model 1 with its
// annotations, model 2, clock time, and inverted with filters.
#include <filesystem>
#include <fstream>

#include <QImage>
#include <QWidget>

#include "platform/core/files.h"
#include "tests/viewer/LogViewTestSupport.h"

namespace {

using namespace viewer_test;

const std::string kDemoFolder = std::string(TEST_DATA_DIR) + "/../../examples/";

class DemoLogPictures : public LogViewTest {
protected:
    void shoot(const std::string& name)
    {
        Application->ProcessMessages();
        const std::string path = ProgramFolder() + name;
        ASSERT_TRUE(form->SaveToPng(path));
        EXPECT_GT(FileSize(path), 0);
        // The annotation chart at three times its size, to see the marks.
        if (form->ChartAnno->visible()) {
            const QImage marks = form->ChartAnno->widget()->grab().toImage();
            marks.copy(0, 0, 600, marks.height())
                .scaled(1800, marks.height() * 3)
                .save(QString::fromStdString(ProgramFolder() + "zoom_" + name));
        }
    }
};

TEST_F(DemoLogPictures, ModelOneWithAnnotations)
{
    create("[VIEW]\r\nVoltRange=5\r\n[FILTER]\r\nENABLE=0\r\n");
    open(kDemoFolder + "demo_20211201_100000.csv");
    ASSERT_TRUE(recorder.messages.empty());
    ASSERT_GT(G_DataNum, 0);
    ASSERT_TRUE(form->ChartAnno->visible());
    shoot("demo_model1_annotations.png");
}

// The demo log as model 2 writes it: its first three channels as L, R and Z.
TEST_F(DemoLogPictures, ModelTwo)
{
    std::ifstream in(kDemoFolder + "demo_20211201_100000.csv", std::ios::binary);
    std::string line, text;
    std::getline(in, line);
    text = "Time,ChL,ChR,ChZ\r\n";
    while (std::getline(in, line)) {
        std::size_t cut = 0;
        for (int fields = 0; fields < 4 && cut != std::string::npos; ++fields) cut = line.find(',', cut + 1);
        text += line.substr(0, cut) + "\r\n";
    }
    create("[VIEW]\r\nVoltRange=5\r\n[FILTER]\r\nENABLE=0\r\n");
    open(write("demo2_20211201_100000.csv", text));
    ASSERT_TRUE(recorder.messages.empty());
    ASSERT_TRUE(form->C_ChL->checked());
    shoot("demo_model2.png");
}

TEST_F(DemoLogPictures, ClockTime)
{
    create("[VIEW]\r\nVoltRange=5\r\nTimeRange=0\r\nRimeDispSetting=1\r\n[FILTER]\r\nENABLE=0\r\n");
    open(kDemoFolder + "demo_20211201_100000.csv");
    ASSERT_TRUE(recorder.messages.empty());
    form->L_Present->TypeText("2");
    shoot("demo_clock_time.png");
}

TEST_F(DemoLogPictures, InvertedWithFilters)
{
    // 1 to 30 Hz, the 50 Hz notch and a moving average of 4, inverted.
    create("[VIEW]\r\nVoltRange=6\r\nTimeRange=1\r\nisRev=1\r\n"
           "[FILTER]\r\nENABLE=1\r\nLPF=4\r\nHPF=4\r\nBSF=1\r\nBSF_W=0\r\nMVMEAN=2\r\n");
    open(kDemoFolder + "demo_20211201_100000.csv");
    ASSERT_TRUE(recorder.messages.empty());
    ASSERT_TRUE(form->chk_Rev->checked() && form->CK_IIR->checked());
    shoot("demo_inverted_filtered.png");
}

}  // namespace
