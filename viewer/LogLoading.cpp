// Loading a log: the file button's road from the open dialog to the loaded view. The log is read once,
// row by row, into the charts and the sample vectors; its annotation file gives the annotation marks.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <exception>
#include <new>

#include "measurement/Annotation.h"
#include "measurement/csvReader.h"
#include "platform/core/files.h"
#include "platform/core/memory.h"
#include "platform/ui/Application.h"
#include "viewer/LoadingForm.h"
#include "viewer/Main.h"

namespace {

const char* const kLogFilter = "ログファイル (*.csv)|*.csv";
const char* const kNoAccess = "ログファイルへアクセスできませんでした";
const char* const kBadFormat = "ログファイルの形式が不正です";
const char* const kWarning = "Warning";

// Logs of this size or more are confirmed first, and so are their slow operations later.
constexpr int64_t kLargeLogBytes = 40000000;
// The progress bar and the message loop are served once per this many rows.
constexpr int kRowsPerPump = 10000;

// Closes the log on every way out of the load.
struct LogCloser {
    ~LogCloser() { csvClose(); }
};

// The first chars of a UTF-8 string minus its last character (a whole character, never a piece of one).
std::string WithoutLastCharacter(const std::string& s)
{
    if (s.empty())
        return s;
    std::size_t end = s.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return s.substr(0, end);
}

// Room for about `rows` samples without copying as the vector grows, on huge pages where the system offers
// them: filling a long channel is otherwise dominated by one page fault per 4 KiB. Pages never touched stay
// out of the resident memory, so a generous estimate costs nothing.
void ReserveSamples(std::vector<double>& v, std::size_t rows)
{
    try {
        v.reserve(rows);
    } catch (const std::bad_alloc&) {
        return;  // only an estimate: the vector grows as it fills
    }
    AdviseHugePages(v.data(), v.capacity() * sizeof(double));
}

}  // namespace

std::string AnnotationNamePart(const std::string& baseName)
{
    // UTF-8 has no "_" byte inside a longer character, so the first "_" byte is the first "_" character.
    const std::size_t underscore = baseName.find('_');
    if (underscore != std::string::npos && underscore >= 1)
        return baseName.substr(underscore);
    return WithoutLastCharacter(baseName);
}

void TMainForm::B_FileSelectClick(TObject*)
{
    // A second press while a log loads or a filter pass runs would start a load inside the running one.
    if (longWork_)
        return;
    longWork([this] { loadLog(); });
}

void TMainForm::setProgress(int64_t bytes) { ProgressBar1->setPosition(static_cast<int>(bytes / progressScale_)); }

void TMainForm::switchModel(bool model2)
{
    R_CH3->setCaption(model2 ? "ChZ" : "CH3");
    R_CH5->setCaption(model2 ? "ChR" : "CH5");
    R_CH7->setCaption(model2 ? "ChL" : "CH7");
    G_C_CH[2] = model2 ? C_ChZ : C_CH3;
    G_C_CH[4] = model2 ? C_ChR : C_CH5;
    G_C_CH[6] = model2 ? C_ChL : C_CH7;
    // The menu is off while a log loads; the boxes that come in take that state (the model-2 boxes were
    // never disabled before the first model-2 log), so that none can be clicked before the log is loaded.
    for (int k : {2, 4, 6}) G_C_CH[k]->setEnabled(false);
    // The hidden panel's boxes can take no focus and no key.
    P_Zorv2_CH->setVisible(model2);
    P_Zorv1_CH->setVisible(!model2);
}

// Empties the charts and sample vectors and gives their memory back (the next log may be as large).
void TMainForm::clearLogData()
{
    for (int i = 0; i < 8; ++i) {
        TChartSeries* series = G_TChart[i]->Series(0);
        series->Clear();
        series->XValues().setDateTime(true);
        std::vector<double>().swap(*G_RawData_CH[i]);
    }
    ChartAnno->Series(0)->XValues().setDateTime(true);
}

void TMainForm::loadLog()
{
    resetDisp();

    OpenDialog1->setInitialDir(G_FilePath);
    OpenDialog1->setFileName("");
    OpenDialog1->setFilter(kLogFilter);
    if (!OpenDialog1->Execute())
        return;

    const std::string path = OpenDialog1->fileName();
    G_FilePath = ExtractFilePath(path);
    const std::string fileName = ExtractFileName(path);
    const std::size_t dot = fileName.rfind('.');
    const std::string baseName = dot == std::string::npos ? fileName : fileName.substr(0, dot);

    char caption[64];
    std::snprintf(caption, sizeof caption, "%s :: ", kMainCaption);
    setCaption(caption + fileName);

    const int64_t size = FileSize(path);
    if (size < 0) {
        Application->MessageBox(kNoAccess, kWarning, MB_ICONWARNING);
        return;
    }
    G_FilesizeFlag = size >= kLargeLogBytes;
    if (G_FilesizeFlag) {
        Loading_Form->ShowModal();
        if (!Loading_Form->getBtnFlag())
            return;
    }

    // Positions are bytes; a log of 2 GiB or more moves the bar in steps of several bytes.
    progressScale_ = size / INT_MAX + 1;
    resetProgressBar(static_cast<int>(size / progressScale_));

    if (!csvOpen(path))
        return;
    LogCloser closer;
    try {
        if (!csvChGet(G_UseCH, &G_UseCHNum, &G_McpCnt, &G_iszorv2))
            return;
        switchModel(G_iszorv2);
        clearLogData();
        // A log without a channel column has nothing to show.
        if (G_McpCnt == 0 || G_UseCHNum <= 0) {
            G_McpCnt = 0;
            Application->MessageBox(kBadFormat, kWarning, MB_ICONWARNING);
            return;
        }

        G_Sample = 1000.0 / G_McpCnt;
        char rate[64];
        std::snprintf(rate, sizeof rate, "%.1fHz", G_Sample);
        L_SampleRate->setCaption(rate);

        TChartSeries* series[8];
        int columnsOf[8] = {};
        for (int i = 0; i < 8; ++i) series[i] = G_TChart[i]->Series(0);
        for (int k = 0; k < G_UseCHNum; ++k) ++columnsOf[G_UseCH[k] - 1];

        const double interval = G_McpCnt;
        TDateTime base = 0;
        TDateTime step = 0;  // formed once the first row is in
        double sign = chk_Rev->checked() ? -1.0 : 1.0;
        int64_t rowCount = 0;
        double values[8];
        for (;;) {
            std::fill(std::begin(values), std::end(values), 0.0);
            if (rowCount == 0) {
                const int64_t before = csvFtell();
                if (!csvDataGetFirst(values, &G_datetime))
                    break;
                G_datetimeUTC = csvFirstUTC();
                L_MeasureTime->setCaption(DateTimeToStr(G_datetime));
                base = RG_TimeDispSelect->itemIndex() == 1 ? G_datetime : 0;
                // The rest of the file in rows of about the first one's length, with room to spare.
                const int64_t rowBytes = std::max<int64_t>(1, csvFtell() - before);
                // No row is shorter than a date-time and one value.
                const int64_t estimate = std::min((size - before) / rowBytes * 5 / 4, size / 24) + 1024;
                const std::size_t rows = static_cast<std::size_t>(estimate);
                for (int i = 0; i < 8; ++i) {
                    if (columnsOf[i] == 0)
                        continue;
                    ReserveSamples(*G_RawData_CH[i], rows * columnsOf[i]);
                    series[i]->Reserve(static_cast<int>(std::min<std::size_t>(rows * columnsOf[i], INT_MAX)));
                }
            } else if (!csvDataGet(values)) {
                break;
            }
            const TDateTime x = GridX(base, rowCount, step);
            for (int k = 0; k < G_UseCHNum; ++k) {
                const int c = G_UseCH[k] - 1;
                series[c]->AddXY(x, values[k] * sign);
                G_RawData_CH[c]->push_back(values[k]);
            }
            if (rowCount == 0) {
                // Rows a second or more apart stop the load here, after the first row: the step cannot be
                // formed. The rows' X values lie on this grid: the series keeps the start and the step.
                step = RowStep(interval);
                for (int i = 0; i < 8; ++i) {
                    if (columnsOf[i] != 0)
                        series[i]->SetXGrid(base, step, columnsOf[i]);
                }
            }
            ++rowCount;
            if (rowCount % kRowsPerPump == 0) {
                setProgress(csvFtell());
                Application->ProcessMessages();
                // The inversion switch may have changed meanwhile; an inversion clicked during the load
                // redraws every curve once the load is done.
                sign = chk_Rev->checked() ? -1.0 : 1.0;
            }
        }
        G_DataNum = static_cast<int32_t>(std::min<int64_t>(rowCount, INT32_MAX));
        L_Present->setText("1");
        csvClose();

        G_FNameFix = AnnotationNamePart(baseName);
        const std::string annotationPath = G_FilePath + "annotation" + G_FNameFix + ".xml";
        const int count = openAnnotationinfo(annotationPath);
        ChartAnno->Series(0)->Clear();
        G_AnnotationInfo.clear();
        for (int i = 0; i < count; ++i) {
            anno_pos_info info;
            if (get_Annotationinfo(&info, i))
                G_AnnotationInfo.push_back(info);
        }
        placeAnnotations(base);
        ChartAnno->setVisible(!G_AnnotationInfo.empty());
        closeAnnotationinfo();

        onVolRangeChange(this);
        changeTimeRange();
        G_L_CH[G_UseCH[0] - 1]->setChecked(true);
        if (CK_IIR->checked())
            execIIR();

        ProgressBar1->setPosition(0);
        onMenu();
        for (TCheckBox* box : G_C_CH) {
            box->setChecked(false);
            box->setEnabled(false);
        }
        for (int k = 0; k < G_UseCHNum; ++k) {
            TCheckBox* box = G_C_CH[G_UseCH[k] - 1];
            box->setChecked(true);
            box->setEnabled(true);
        }
    } catch (...) {
        // Whatever stopped the load (memory, a platform error, rows a second or more apart) leaves the
        // empty view and no partial log; the caption and the rate and start-time labels keep what the
        // load had shown before it stopped.
        csvClose();
        try {
            clearLogData();
        } catch (...) {
            // The error to report is the first one.
        }
        ProgressBar1->setPosition(0);
        const std::string shownCaption = this->caption();
        const std::string shownRate = L_SampleRate->caption();
        const std::string shownStart = L_MeasureTime->caption();
        resetDisp();
        setCaption(shownCaption);
        L_SampleRate->setCaption(shownRate);
        L_MeasureTime->setCaption(shownStart);
        throw;
    }
}
