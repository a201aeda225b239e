// Pictures of the loaded view of the demo log, beside the test program, to look at: model 1 with its
// annotations, model 2, clock time, and inverted with filters.
#include <filesystem>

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
            marks.copy(0, 0, 600, marks.height()).scaled(1800, marks.height() * 3).save(
                QString::fromStdString(ProgramFolder() + "zoom_" + name));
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

}  // namespace
