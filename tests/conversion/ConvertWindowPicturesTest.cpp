// Pictures of the conversion window, opened by the main window's button over a loaded demo log of each
// model, beside the test program, to look at; every text of the window fits its control.
#include <fstream>
#include <sstream>

#include "platform/core/files.h"
#include "tests/conversion/ConversionTestSupport.h"
#include "tests/viewer/TextFit.h"

namespace {

using namespace conversion_test;

const std::string kDemoLog = std::string(TEST_DATA_DIR) + "/../../examples/demo_20211201_100000.csv";

class WindowPictures : public ConversionTest {
protected:
    // Loads the log through the file button, then opens the conversion window through its button and
    // saves a picture of it; gives the window's channel captions that are shown.
    std::vector<std::string> shoot(const std::string& log, const std::string& png)
    {
        Application->SetOpenDialogResponder([log](TOpenDialog& d) {
            d.setFileName(log);
            return true;
        });
        main->B_FileSelect->Click();
        Application->SetOpenDialogResponder(nullptr);
        EXPECT_NE(G_McpCnt, 0);
        std::vector<std::string> shown;
        Application->SetModalResponder([&](TForm& f) {
            form->setWindowState(wsNormal);
            form->setClientSize(640, 600);
            Application->ProcessMessages();
            const std::string path = ProgramFolder() + png;
            EXPECT_TRUE(f.SaveToPng(path));
            EXPECT_GT(FileSize(path), 0);
            const std::vector<viewer_test::Misfit> misfits = viewer_test::TextsThatDoNotFit(f);
            EXPECT_TRUE(misfits.empty()) << viewer_test::Describe(misfits);
            for (int k = 0; k < 8; ++k) {
                if (C_CH[k]->visible() && C_CH[k]->parent()->visible())
                    shown.push_back(C_CH[k]->caption());
            }
            return mrOk;
        });
        main->B_DataConvert->Click();
        Application->SetModalResponder(nullptr);
        return shown;
    }
};

TEST_F(WindowPictures, ModelOneAndModelTwoDemoLogs)
{
    EXPECT_EQ(shoot(kDemoLog, "conversion_model1.png"),
              (std::vector<std::string>{"CH1", "CH2", "CH3", "CH4", "CH5", "CH6", "CH7", "CH8"}));

    // The demo's first three channels as a model-2 log.
    std::ifstream in(kDemoLog, std::ios::binary);
    std::ostringstream model2;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (header) {
            model2 << "Time,ChL,ChR,ChZ\r\n";
            header = false;
            continue;
        }
        size_t cut = 0;
        for (int commas = 0; commas < 4 && cut != std::string::npos; ++commas)
            cut = line.find(',', cut + (commas ? 1 : 0));
        model2 << line.substr(0, cut) << "\r\n";
    }
    const std::string path = out.file("demo2_20211201_100000.csv");
    viewer_test::WriteFile(path, model2.str());
    EXPECT_EQ(shoot(path, "conversion_model2.png"), (std::vector<std::string>{"ChZ", "ChR", "ChL"}));
    EXPECT_TRUE(form->C_ChL->checked());
    EXPECT_TRUE(form->P_Zorv2_CH->visible());
}

}  // namespace
