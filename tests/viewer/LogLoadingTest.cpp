// Loading a log through the file button: rows into charts and sample vectors, the model switch, the
// annotation marks, the confirmation of a large log, every stop with its message and the state it leaves.
#include <unistd.h>

#include <filesystem>

#include <QImage>
#include <QTimer>
#include <QWidget>

#include "measurement/csvReader.h"
#include "platform/core/files.h"
#include "platform/ui/QtBridge.h"
#include "tests/support/Locale.h"
#include "tests/viewer/LogViewTestSupport.h"
#include "tests/viewer/TextFit.h"

namespace {

using namespace viewer_test;

double Wave(int row, int column) { return 10.0 * (column + 1) + std::fmod(row * 0.37, 5.0); }

std::string AnnotationXml(const std::string& annotations)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<data>\r\n<annotation_labels>\r\n"
           "<annotation_label><id>1</id><label>開始</label></annotation_label>\r\n"
           "<annotation_label><id>2</id><label>blink</label></annotation_label>\r\n"
           "</annotation_labels>\r\n<annotations>\r\n" +
           annotations + "</annotations>\r\n</data>\r\n";
}

std::string Annotation(int position, int id)
{
    return "<annotation><id>" + std::to_string(id) + "</id><position>" + std::to_string(position) +
           "</position></annotation>\r\n";
}

class LogLoadingTest : public LogViewTest {
protected:
    static std::vector<TControl*> menuControls(TMainForm& f)
    {
        return {f.CK_IIR, f.L_Present, f.RG_DispSelect, f.RG_TimeDispSelect, f.C_HPF,      f.C_LPF,
                f.C_BSF,  f.C_BSF_W,   f.C_MovAve,      f.C_TimeRange,       f.C_VolValue, f.B_DataConvert};
    }

    void expectEmptyView()
    {
        EXPECT_EQ(G_McpCnt, 0);
        for (int k = 0; k < 8; ++k) {
            EXPECT_FALSE(G_TChart[k]->visible()) << k;
            EXPECT_FALSE(G_C_CH[k]->enabled()) << k;
        }
        EXPECT_FALSE(form->ChartAnno->visible());
        for (TControl* c : menuControls(*form)) EXPECT_FALSE(c->enabled());
        EXPECT_EQ(G_Fp, nullptr) << "the log is closed";
    }

    void expectChartsAndVectorsEmpty()
    {
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(G_TChart[k]->Series(0)->Count(), 0) << k;
            EXPECT_TRUE(G_RawData_CH[k]->empty()) << k;
        }
    }
};

TEST_F(LogLoadingTest, RowsLieOneIntervalApartAndTheProgressBarMovesEveryTenThousandRows)
{
    create();
    const std::string path = write("rec_0012.csv", MakeLog("Time,CH1,CH2,annotation", 25000, 4, 2, Wave));
    std::vector<int> progress;
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, [&] { progress.push_back(form->ProgressBar1->position()); });
    pump.start(0);
    const std::string folderBefore = G_FilePath;
    open(path);
    pump.stop();

    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(dialogDir, folderBefore);
    EXPECT_EQ(dialogFilter, "ログファイル (*.csv)|*.csv");
    EXPECT_EQ(G_FilePath, temp.folder());
    EXPECT_EQ(form->caption(), "Kelmira :: rec_0012.csv");
    EXPECT_EQ(form->L_SampleRate->caption(), "250.0Hz");
    EXPECT_EQ(G_McpCnt, 4);
    EXPECT_EQ(G_Sample, 250);
    EXPECT_EQ(G_DataNum, 25000);
    EXPECT_EQ(G_FNameFix, "_0012");
    EXPECT_EQ(form->L_Present->text(), "1");

    // Row n at n x 4 ms on the elapsed-time axis, every route within a microsecond.
    for (int ch = 1; ch <= 2; ++ch) {
        ASSERT_EQ(series(ch)->Count(), 25000);
        ASSERT_EQ(G_RawData_CH[ch - 1]->size(), 25000u);
        for (int n : {0, 1, 9999, 24999}) {
            EXPECT_NEAR(series(ch)->XValue(n) * kMsPerDay, n * 4.0, 1e-3) << n;
            EXPECT_DOUBLE_EQ((*G_RawData_CH[ch - 1])[n], std::round(Wave(n, ch - 1) * 1000) / 1000);
            EXPECT_EQ(series(ch)->YValue(n), (*G_RawData_CH[ch - 1])[n]);
        }
    }
    EXPECT_TRUE(series(3)->Count() == 0 && G_RawData_CH3.empty());
    // The rows lie on the interval's grid: the series keep no X array.
    EXPECT_TRUE(series(1)->Points().EvenX());

    // The bar moved twice, in bytes of the file, and went back to 0.
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_GT(progress[0], 0);
    EXPECT_GT(progress[1], progress[0]);
    EXPECT_LE(progress[1], form->ProgressBar1->max());
    EXPECT_EQ(form->ProgressBar1->max(), FileSize(path));
    EXPECT_EQ(form->ProgressBar1->position(), 0);

    // The loaded view: the log's boxes checked and enabled, its charts shown, the first channel chosen.
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(G_C_CH[k]->checked(), k < 2) << k;
        EXPECT_EQ(G_C_CH[k]->enabled(), k < 2) << k;
        EXPECT_EQ(G_TChart[k]->visible(), k < 2) << k;
    }
    EXPECT_TRUE(form->R_CH1->checked());
    for (TControl* c : menuControls(*form)) EXPECT_TRUE(c->enabled());
    EXPECT_EQ(G_Fp, nullptr);
}

TEST_F(LogLoadingTest, ClockTimeChosenBeforeTheLoadPutsTheFirstPointAtTheFirstRowsTime)
{
    create("[VIEW]\r\nRimeDispSetting=1\r\n[FILTER]\r\nENABLE=0\r\n");
    open(write("clock_1.csv", MakeLog("Time,CH1", 20, 4, 1, Wave)));
    const TDateTime first = ISO8601ToDate("2021-12-01T10:00:00Z");
    EXPECT_DOUBLE_EQ(G_datetime, first);
    EXPECT_EQ(series(1)->XValue(0), first);
    EXPECT_NEAR((series(1)->XValue(19) - first) * kMsPerDay, 76.0, 1e-3);
    EXPECT_EQ(form->L_MeasureTime->caption(), DateTimeToStr(first));
    EXPECT_EQ(shownStart(), first);
}

// The start time as a Japanese (or any other) desktop shows it: in the user's own glibc locale, which
// spells the date and time out in words for Japanese, Chinese and Korean, and writes a two-digit year
// for British English. The caption is a short date with a four-digit year and a numeric time, and it
// ends before the "サンプリングレート" label to its right covers it.
TEST_F(LogLoadingTest, StartTimeReadsWholeInTheUsersLocale)
{
    struct Case {
        const char* locale;
        const char* caption;
    };
    const Case cases[] = {
        {"C", "2021/12/01 10:00:00"},
        {"ja_JP.UTF-8", "2021/12/01 10:00:00"},
        {"zh_CN.UTF-8", "2021/12/01 10:00:00"},
        {"ko_KR.UTF-8", "2021/12/01 10:00:00"},
        {"en_US.UTF-8", "12/01/2021 10:00:00 AM"},
        {"de_DE.UTF-8", "01.12.2021 10:00:00"},
        {"fr_FR.UTF-8", "01/12/2021 10:00:00"},
        {"en_GB.UTF-8", "01/12/2021 10:00:00"},
    };
    test_support::TempDir locales("start_time_locales");
    const std::string failed =
        test_support::BuildLocales(locales.Root(), {"ja_JP", "zh_CN", "ko_KR", "en_US", "de_DE", "fr_FR", "en_GB"});
    ASSERT_EQ(failed, "") << "the locales of this test are built here, with localedef";

    const std::string path = write("locale_1.csv", MakeLog("Time,CH1", 20, 4, 1, Wave));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const test_support::ScopedLocale locale(locales.Root(), c.locale);
        ASSERT_TRUE(locale.Ok());
        create();
        open(path);
        ASSERT_EQ(G_DataNum, 20);
        const TLabel& shown = *form->L_MeasureTime;
        EXPECT_EQ(shown.caption(), c.caption);
        const QString text = QString::fromStdString(shown.caption());
        const int end = shown.left() + text_fit_detail::InkWidth(shown.widget()->font(), text);
        EXPECT_LE(end, form->Label4->left()) << "\"" << shown.caption() << "\" ends at x = " << end;
        form.reset();
        MainForm = nullptr;
    }
}

TEST_F(LogLoadingTest, InversionClickedDuringTheLoadGivesAWhollyInvertedOrWhollyUprightView)
{
    struct Case {
        bool invertedBefore;
        const char* label;
    };
    for (const Case c : {Case{false, "checked during the load"}, Case{true, "unchecked during the load"}}) {
        SCOPED_TRACE(c.label);
        create(std::string("[VIEW]\r\nVoltRange=3\r\nisRev=") + (c.invertedBefore ? "1" : "0") +
               "\r\n[FILTER]\r\nENABLE=0\r\n");
        // Clicked at the first pause of the load, after 10,000 rows.
        QTimer::singleShot(0, [this] { form->chk_Rev->Click(); });
        open(write("rev_1.csv", MakeLog("Time,CH1", 30000, 4, 1, Wave)));
        ASSERT_EQ(G_DataNum, 30000);
        const double sign = c.invertedBefore ? 1.0 : -1.0;
        for (int n = 0; n < 30000; ++n) {
            ASSERT_EQ(series(1)->YValue(n), sign * G_RawData_CH1[n]) << n;
            ASSERT_GT(G_RawData_CH1[n], 0) << "the vectors hold the values as read";
        }
        const auto& labels = G_TChart[0]->LeftAxis().Items();
        ASSERT_EQ(labels.Count(), 3);
        EXPECT_EQ(labels.Item(0).text, c.invertedBefore ? "1" : "-1");
        form.reset();
    }
}

TEST_F(LogLoadingTest, InversionClickedBeforeAnyLogAppliesToTheNextLoad)
{
    create("[VIEW]\r\nVoltRange=3\r\n[FILTER]\r\nENABLE=0\r\n");
    form->chk_Rev->Click();
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(G_TChart[0]->LeftAxis().Items().Count(), 0) << "no axis is relabelled without a log";
    EXPECT_FALSE(form->C_VolValue->enabled());

    open(write("first_1.csv", MakeLog("Time,CH1", 20, 4, 1, Wave)));
    for (int n = 0; n < 20; ++n) EXPECT_EQ(series(1)->YValue(n), -G_RawData_CH1[n]) << n;
    EXPECT_EQ(G_TChart[0]->LeftAxis().Items().Item(0).text, "-1");
}

TEST_F(LogLoadingTest, ModelTwoThenModelOneSwitchesCaptionsBoxesAndPanels)
{
    TMainForm& f = create();
    // Covered at start-up, the model-2 boxes can take no focus.
    EXPECT_FALSE(f.C_ChZ->widget()->isVisibleTo(f.widget()));

    open(write("m2_1.csv", MakeLog("Time,ChL,ChR,ChZ", 50, 4, 3, Wave)));
    ASSERT_TRUE(recorder.messages.empty());
    EXPECT_TRUE(G_iszorv2);
    EXPECT_EQ(f.R_CH3->caption(), "ChZ");
    EXPECT_EQ(f.R_CH5->caption(), "ChR");
    EXPECT_EQ(f.R_CH7->caption(), "ChL");
    EXPECT_EQ(G_C_CH[2], f.C_ChZ);
    EXPECT_EQ(G_C_CH[4], f.C_ChR);
    EXPECT_EQ(G_C_CH[6], f.C_ChL);
    EXPECT_TRUE(f.P_Zorv2_CH->visible());
    EXPECT_FALSE(f.P_Zorv1_CH->visible());
    EXPECT_FALSE(f.C_CH3->widget()->isVisibleTo(f.widget()));
    for (TCheckBox* box : {f.C_ChL, f.C_ChR, f.C_ChZ}) EXPECT_TRUE(box->checked() && box->enabled());
    EXPECT_TRUE(f.R_CH7->checked());
    EXPECT_EQ(G_RawData_CH7.front(), std::round(Wave(0, 0) * 1000) / 1000);

    open(write("m1_1.csv", MakeLog("Time,CH3,CH5", 50, 4, 2, Wave)));
    EXPECT_FALSE(G_iszorv2);
    EXPECT_EQ(f.R_CH3->caption(), "CH3");
    EXPECT_EQ(f.R_CH5->caption(), "CH5");
    EXPECT_EQ(f.R_CH7->caption(), "CH7");
    EXPECT_EQ(G_C_CH[2], f.C_CH3);
    EXPECT_EQ(G_C_CH[6], f.C_CH7);
    EXPECT_TRUE(f.P_Zorv1_CH->visible());
    EXPECT_FALSE(f.P_Zorv2_CH->visible());
    EXPECT_FALSE(f.C_ChZ->widget()->isVisibleTo(f.widget()));
    EXPECT_TRUE(f.C_CH3->checked() && f.C_CH5->checked() && !f.C_CH7->checked());
    EXPECT_TRUE(G_RawData_CH7.empty());
    EXPECT_TRUE(f.R_CH3->checked());
}

TEST_F(LogLoadingTest, AnnotationFileBesideTheLogGivesMarksInFileOrder)
{
    TMainForm& f = create();
    const std::string log = MakeLog("Time,CH1", 200, 4, 1, Wave);
    write("annotation_0012.xml", AnnotationXml(Annotation(10, 2) + Annotation(3, 1)));
    open(write("rec_0012.csv", log));

    ASSERT_EQ(G_AnnotationInfo.size(), 2u);
    EXPECT_EQ(G_AnnotationInfo[0], (anno_pos_info{10, 2, "blink"}));
    EXPECT_EQ(G_AnnotationInfo[1], (anno_pos_info{3, 1, "開始"}));
    EXPECT_TRUE(f.ChartAnno->visible());
    EXPECT_TRUE(f.L_Anno->visible());
    TChartSeries* marks = f.ChartAnno->Series(0);
    ASSERT_EQ(marks->Count(), 2);
    // In time order on the chart, each on its sample.
    EXPECT_EQ(marks->Label(0), "開始");
    EXPECT_EQ(marks->XValue(0), series(1)->XValue(3));
    EXPECT_EQ(marks->Label(1), "blink");
    EXPECT_EQ(marks->XValue(1), series(1)->XValue(10));
    EXPECT_EQ(marks->YValue(0), 0);

    // The same log under a name without an annotation file.
    open(write("rec_0013.csv", log));
    EXPECT_TRUE(G_AnnotationInfo.empty());
    EXPECT_EQ(f.ChartAnno->Series(0)->Count(), 0);
    EXPECT_FALSE(f.ChartAnno->visible());
    EXPECT_FALSE(f.L_Anno->visible());
}

// An annotation with an empty label keeps its mark (box, callout, triangle) with nothing written in it:
// never its value 0, which would read as the label "0".
TEST_F(LogLoadingTest, AnEmptyLabelDrawsItsMarkWithoutText)
{
    create();
    const std::string log = MakeLog("Time,CH1", 200, 4, 1, Wave);
    auto strip = [&](const std::string& labelElement) {
        const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<data>\r\n<annotation_labels>\r\n"
                                "<annotation_label><id>1</id>" +
                                labelElement + "</annotation_label>\r\n</annotation_labels>\r\n<annotations>\r\n" +
                                Annotation(100, 1) + "</annotations>\r\n</data>\r\n";
        write("annotation_0012.xml", xml);
        open(write("rec_0012.csv", log));
        Application->ProcessMessages();
        return form->ChartAnno->widget()->grab().toImage();
    };
    // Pixels of one colour inside a rectangle; the mark's box is where the navy ones lie, and a text
    // written in it is whatever inside is not navy.
    auto count = [](const QImage& img, const QRect& r, QRgb colour) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    };
    const QRgb navy = qRgb(0, 0, 128);
    const QRgb triangle = toQColor(form->ChartAnno->Series(0)->color()).rgb();
    auto box = [&](const QImage& img) {
        QRect r;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((img.pixel(x, y) & 0xFFFFFF) == (navy & 0xFFFFFF))
                    r |= QRect(x, y, 1, 1);
        return r;
    };
    auto written = [&](const QImage& img) {
        const QRect r = box(img);
        return r.width() * r.height() - count(img, r, navy);
    };
    auto triangles = [&](const QImage& img) { return count(img, img.rect(), triangle); };

    const QImage blink = strip("<label>blink</label>");
    ASSERT_EQ(form->ChartAnno->Series(0)->Count(), 1);
    EXPECT_EQ(form->ChartAnno->Series(0)->Label(0), "blink");
    const QImage zero = strip("<label>0</label>");
    EXPECT_EQ(form->ChartAnno->Series(0)->Label(0), "0");
    EXPECT_TRUE(zero != blink);
    EXPECT_GT(written(zero), 5);

    QImage firstEmpty;
    for (const char* element : {"<label></label>", "<label/>", "<label>   </label>", "<label><![CDATA[]]></label>"}) {
        SCOPED_TRACE(element);
        const QImage empty = strip(element);
        ASSERT_EQ(form->ChartAnno->Series(0)->Count(), 1);
        EXPECT_EQ(form->ChartAnno->Series(0)->Label(0), "");
        EXPECT_TRUE(empty != zero) << "an empty label is drawn as the text 0";
        // The box, its callout and the triangle are drawn; nothing is written in the box.
        EXPECT_GE(box(empty).width(), 4);
        EXPECT_GE(box(empty).height(), 10);
        EXPECT_EQ(written(empty), 0);
        EXPECT_EQ(triangles(empty), triangles(zero));
        if (firstEmpty.isNull())
            firstEmpty = empty;
        EXPECT_TRUE(empty == firstEmpty);
    }
}

TEST_F(LogLoadingTest, AnnotationADayOrMoreAfterTheFirstRowLiesAtItsTrueTime)
{
    create();
    // 30,000,000 rows of 4 ms: 33 hours and 20 minutes after the first row.
    write("annotation_far.xml", AnnotationXml(Annotation(30000000, 2)));
    open(write("x_far.csv", MakeLog("Time,CH1", 10, 4, 1, Wave)));
    EXPECT_TRUE(recorder.messages.empty());
    ASSERT_EQ(form->ChartAnno->Series(0)->Count(), 1);
    EXPECT_NEAR(form->ChartAnno->Series(0)->XValue(0) * kMsPerDay, 120000000.0, 1e-3);
    EXPECT_NE(G_McpCnt, 0);
}

TEST_F(LogLoadingTest, AnnotationFileNameIsBuiltFromTheLogsBaseName)
{
    struct Case {
        const char* base;
        const char* part;
    };
    const Case cases[] = {{"rec_0012", "_0012"}, {"a_b_c", "_b_c"}, {"rec0012", "rec001"},
                          {"_12", "_1"},         {"x", ""},         {"", ""},
                          {"記録", "記"},        {"記録_1", "_1"}};
    for (const Case& c : cases) EXPECT_EQ(AnnotationNamePart(c.base), c.part) << c.base;
}

TEST_F(LogLoadingTest, LargeLogIsConfirmedFirstAndCancelLeavesTheEmptyView)
{
    // A short log whose rows end at a blank line, padded to the size that asks.
    const std::string path = write("big_1.csv", MakeLog("Time,CH1", 100, 4, 1, Wave) + "\r\n");
    ASSERT_EQ(truncate(path.c_str(), 40000000), 0);
    const std::string smaller = write("small_1.csv", MakeLog("Time,CH1", 100, 4, 1, Wave) + "\r\n");
    ASSERT_EQ(truncate(smaller.c_str(), 39999999), 0);
    create();

    answerConfirmation(false);
    open(path);
    EXPECT_EQ(confirmations, 1);
    EXPECT_TRUE(G_FilesizeFlag);
    EXPECT_EQ(form->caption(), "Kelmira :: big_1.csv");
    EXPECT_TRUE(recorder.messages.empty());
    expectEmptyView();

    answerConfirmation(true);
    open(path);
    EXPECT_EQ(confirmations, 2);
    EXPECT_EQ(G_DataNum, 100);
    EXPECT_TRUE(G_FilesizeFlag);

    open(smaller);
    EXPECT_EQ(confirmations, 2);
    EXPECT_FALSE(G_FilesizeFlag);
    EXPECT_EQ(G_DataNum, 100);
}

TEST_F(LogLoadingTest, LogGoneWhileTheConfirmationAskedStopsWithTheOpenMessage)
{
    const std::string path = write("gone_1.csv", MakeLog("Time,CH1", 100, 4, 1, Wave) + "\r\n");
    ASSERT_EQ(truncate(path.c_str(), 40000000), 0);
    create();
    Application->SetModalResponder([&](TForm& f) {
        std::filesystem::remove(path);
        static_cast<TLoading_Form&>(f).btn_OK->Click();
        return mrNone;
    });
    open(path);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text, "ログファイルが開けませんでした");
    EXPECT_EQ(recorder.messages[0].caption, "Warning");
    EXPECT_EQ(recorder.messages[0].flags, MB_ICONWARNING);
    EXPECT_EQ(form->caption(), "Kelmira :: gone_1.csv");
    EXPECT_TRUE(G_FilesizeFlag);
    EXPECT_EQ(form->ProgressBar1->max(), 40000000);
    EXPECT_EQ(G_UseCHNum, 0);
    expectEmptyView();
}

TEST_F(LogLoadingTest, LogOfTwoGibibytesOrMoreLoadsWithTheProgressBarInProportion)
{
    const std::string path = write("huge_1.csv", MakeLog("Time,CH1", 30000, 4, 1, Wave) + "\r\n");
    const int64_t size = int64_t(3) << 30;  // sparse: only the rows take room
    ASSERT_EQ(truncate(path.c_str(), size), 0);
    create();
    answerConfirmation(true);
    std::vector<int> progress;
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, [&] { progress.push_back(form->ProgressBar1->position()); });
    pump.start(0);
    open(path);
    pump.stop();
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(G_DataNum, 30000);
    EXPECT_TRUE(G_FilesizeFlag);
    // The bar counts two bytes a step, so that its maximum fits.
    EXPECT_EQ(form->ProgressBar1->max(), size / 2);
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_GT(progress[0], 0);
    EXPECT_LT(progress[2], form->ProgressBar1->max());
}

TEST_F(LogLoadingTest, LogCutShortByACrashLoadsUpToItsLastRealRow)
{
    // The file keeps its size, and the tail reads as NUL bytes.
    const std::string path = write("crash_1.csv", MakeLog("Time,CH1", 1000, 4, 1, Wave));
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(std::filesystem::file_size(path)) + 100000), 0);
    create();
    open(path);
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(G_DataNum, 1000);
    EXPECT_EQ(G_RawData_CH[0]->size(), 1000u);
    EXPECT_EQ(series(1)->Count(), 1000);
}

TEST_F(LogLoadingTest, EveryStopLeavesTheEmptyViewWithItsMessage)
{
    const char* const kBadFormat = "ログファイルの形式が不正です";
    struct Case {
        const char* name;
        std::string content;  // none: the file does not exist
        const char* message;
        bool vectorsEmptied;  // else the previous log's samples stay
        int channelCount;     // G_UseCHNum afterwards: the header's count once the header was read
        bool model2;          // the model switch is made once the header was read
    };
    const Case cases[] = {
        {"same_time.csv", "Time,CH1\r\n2021-12-01T10:00:00Z,1\r\n2021-12-01T10:00:00Z,2\r\n", kBadFormat, true, 1,
         false},
        {"same_time_m2.csv", "Time,ChL\r\n2021-12-01T10:00:00Z,1\r\n2021-12-01T10:00:00Z,2\r\n", kBadFormat, true, 1,
         true},
        {"no_rows.csv", "Time,CH1,CH2\r\n", kBadFormat, true, 2, false},
        {"time_only.csv", MakeLog("Time", 5, 4, 0, Wave), kBadFormat, true, 0, false},
        {"bad_header.csv", MakeLog("Time,CH9", 5, 4, 1, Wave), kBadFormat, false, 0, false},
        {"missing.csv", "", "ログファイルへアクセスできませんでした", false, 0, false},
        {"folder.csv", "", "ログファイルへアクセスできませんでした", false, 0, false},  // a folder is no file
    };
    create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(write("good_1.csv", MakeLog("Time,CH1", 20, 4, 1, Wave)));
        ASSERT_EQ(G_DataNum, 20);
        recorder.messages.clear();
        const std::string path = c.content.empty() ? temp.file(c.name) : write(c.name, c.content);
        if (std::string(c.name) == "folder.csv")
            std::filesystem::create_directories(path);
        open(path);
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].text, c.message);
        EXPECT_EQ(recorder.messages[0].caption, "Warning");
        EXPECT_EQ(recorder.messages[0].flags, MB_ICONWARNING);
        EXPECT_EQ(form->caption(), std::string("Kelmira :: ") + c.name);
        expectEmptyView();
        EXPECT_EQ(G_UseCHNum, c.channelCount);
        EXPECT_EQ(G_iszorv2, c.model2);
        EXPECT_EQ(form->R_CH7->caption(), c.model2 ? "ChL" : "CH7");
        EXPECT_EQ(form->P_Zorv2_CH->visible(), c.model2);
        EXPECT_EQ(G_Sample, 250) << "the rate of the previous log stays";
        if (c.vectorsEmptied)
            expectChartsAndVectorsEmpty();
        else
            EXPECT_EQ(G_RawData_CH1.size(), 20u);

        // The inversion switch stays enabled in the empty view; clicking it enables nothing of the menu.
        form->chk_Rev->Click();
        expectEmptyView();
        form->chk_Rev->Click();
    }

    // A cancelled dialog: nothing written, not even the folder.
    recorder.messages.clear();
    G_FilePath = "/somewhere/";
    open("");
    EXPECT_EQ(form->caption(), "Kelmira");
    EXPECT_EQ(G_FilePath, "/somewhere/");
    EXPECT_TRUE(recorder.messages.empty());
    expectEmptyView();
}

TEST_F(LogLoadingTest, RepeatedChannelSendsBothColumnsToOneChartRowByRow)
{
    create();
    open(write("dup_1.csv", MakeLog("Time,CH1,CH1,CH2", 30, 4, 3, Wave)));
    ASSERT_EQ(G_RawData_CH1.size(), 60u);
    ASSERT_EQ(series(1)->Count(), 60);
    for (int row : {0, 1, 29}) {
        EXPECT_EQ(G_RawData_CH1[2 * row], std::round(Wave(row, 0) * 1000) / 1000);
        EXPECT_EQ(G_RawData_CH1[2 * row + 1], std::round(Wave(row, 1) * 1000) / 1000);
        EXPECT_NEAR(series(1)->XValue(2 * row + 1) * kMsPerDay, row * 4.0, 1e-3);
    }
    // The clock-time switch and a filter pass keep both columns on their row's time.
    form->RG_TimeDispSelect->ClickItem(1);
    form->CK_IIR->Click();
    ASSERT_EQ(series(1)->Count(), 60);
    EXPECT_NEAR((series(1)->XValue(59) - G_datetime) * kMsPerDay, 29 * 4.0, 1e-3);
    EXPECT_NEAR((series(2)->XValue(29) - G_datetime) * kMsPerDay, 29 * 4.0, 1e-3);
}

// Rows are placed a time of day of the row interval apart, which the platform cannot form from a second
// on. A single row, or a first row whose date-time does not parse, gives such an interval too: its
// distance from the date-time origin.
TEST_F(LogLoadingTest, RowIntervalOfASecondOrMoreStopsTheLoadWithTheConversionError)
{
    struct Case {
        const char* name;
        std::string content;
        const char* rate;
        bool firstRowRead;  // else the start time stays the earlier log's
    };
    const Case cases[] = {
        {"second_1.csv", MakeLog("Time,CH1", 100, 1000, 1, Wave), "1.0Hz", true},
        {"slow_1.csv", MakeLog("Time,CH1,CH2", 100, 2000, 2, Wave), "0.5Hz", true},
        {"minute_1.csv", MakeLog("Time,CH1", 3, 60000, 1, Wave), "0.0Hz", true},
        {"single_1.csv", MakeLog("Time,CH1", 1, 4, 1, Wave), "0.0Hz", true},
        {"words_1.csv", "Time,CH1\r\nyesterday,1\r\n2021-12-01T10:00:00.004Z,2\r\n", "0.0Hz", false},
        {"month_1.csv", "Time,CH1\r\n2021-13-01T10:00:00.000Z,1\r\n2021-12-01T10:00:00.004Z,2\r\n", "0.0Hz", false},
    };
    // The earlier log starts on another day, so that a start time kept from it shows.
    std::string earlier = MakeLog("Time,CH1", 20, 4, 1, Wave);
    for (std::size_t at = earlier.find("2021-12-01"); at != std::string::npos; at = earlier.find("2021-12-01"))
        earlier.replace(at, 10, "2020-02-02");
    const TDateTime earlierStart = ISO8601ToDate("2020-02-02T10:00:00Z");
    const TDateTime ownStart = ISO8601ToDate("2021-12-01T10:00:00Z");

    create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(write("good_1.csv", earlier));
        ASSERT_EQ(G_DataNum, 20);
        ASSERT_EQ(G_datetime, earlierStart);
        recorder.messages.clear();
        open(write(c.name, c.content));
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].text, "Invalid argument to time encode");
        EXPECT_EQ(recorder.messages[0].flags & 0xF0, MB_ICONERROR);
        EXPECT_EQ(form->caption(), std::string("Kelmira :: ") + c.name);
        expectEmptyView();
        expectChartsAndVectorsEmpty();
        // The rate and the start time were shown before the rows stopped.
        EXPECT_EQ(form->L_SampleRate->caption(), c.rate);
        EXPECT_EQ(G_datetime, c.firstRowRead ? ownStart : earlierStart);
        EXPECT_EQ(form->L_MeasureTime->caption(), DateTimeToStr(G_datetime));

        // Nothing of the log is left to convert.
        recorder.messages.clear();
        form->B_DataConvertClick(form->B_DataConvert);
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].text, "先に対象のファイルを選択してください");
        EXPECT_EQ(recorder.messages[0].flags, MB_ICONINFORMATION);
    }

    // A refused log of under one sample a second, then a header without a row interval, which keeps its
    // channel count: the page buttons, enabled in the empty view, page nothing.
    open(write("pages_1.csv", MakeLog("Time,CH1", 25000, 4, 1, Wave)));
    form->L_Present->setText("3");
    open(write("late_1.csv", MakeLog("Time,CH1", 10, 1001, 1, Wave)));
    open(write("same_1.csv", "Time,CH1\r\n2021-12-01T10:00:00Z,1\r\n2021-12-01T10:00:00Z,2\r\n"));
    ASSERT_EQ(G_UseCHNum, 1);
    ASSERT_EQ(form->L_Present->text(), "3");
    form->btn_Back->Click();
    form->btn_Next->Click();
    expectEmptyView();
}

TEST_F(LogLoadingTest, SecondPressOfTheFileButtonDuringALoadStartsNoSecondLoad)
{
    create();
    int dialogs = 0;
    const std::string path = write("twice_1.csv", MakeLog("Time,CH1", 30000, 4, 1, Wave));
    Application->SetOpenDialogResponder([&](TOpenDialog& d) {
        ++dialogs;
        d.setFileName(path);
        return true;
    });
    QTimer::singleShot(0, [this] { form->B_FileSelect->Click(); });
    form->B_FileSelect->Click();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(G_DataNum, 30000);
    EXPECT_EQ(series(1)->Count(), 30000);
}

TEST_F(LogLoadingTest, PlatformErrorDuringTheLoadLeavesTheEmptyViewAndClosesTheLog)
{
    create();
    G_TChart[4]->RemoveAllSeries();  // the load meets a chart without its series
    open(write("err_1.csv", MakeLog("Time,CH1", 20, 4, 1, Wave)));
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].flags & 0xF0, MB_ICONERROR);
    EXPECT_EQ(form->B_FileSelect->enabled(), true);
    expectEmptyView();
}

}  // namespace
