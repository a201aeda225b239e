#pragma once
// The main window: channel charts, the annotation chart, the spectrogram surface and the controls
// that choose what is shown; and the globals that hold the loaded log.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dsp/FftFunc.h"
#include "measurement/Annotation.h"
#include "platform/core/datetime.h"
#include "platform/ui/Chart.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Image.h"
#include "viewer/FFTSettingForm.h"

class TMainForm : public TForm {
public:
    explicit TMainForm(TObject* Owner);

    TBitBtn* B_FileSelect;
    TBitBtn* B_WaveletSetting;
    TButton* B_DataConvert;
    TRadioGroup* RG_DispSelect;
    TRadioGroup* RG_TimeDispSelect;
    TProgressBar* ProgressBar1;
    TLabel* L_CH;
    TPanel* P_Zorv1_CH;
    TCheckBox* C_CH1;
    TCheckBox* C_CH2;
    TCheckBox* C_CH3;
    TCheckBox* C_CH4;
    TCheckBox* C_CH5;
    TCheckBox* C_CH6;
    TCheckBox* C_CH7;
    TCheckBox* C_CH8;
    TPanel* P_Zorv2_CH;
    TCheckBox* C_ChZ;
    TCheckBox* C_ChR;
    TCheckBox* C_ChL;
    TLabel* L_VolValue;
    TComboBox* C_VolValue;
    TLabel* L_TimeRange;
    TComboBox* C_TimeRange;
    TCheckBox* chk_Rev;
    TLabel* Label1;
    TLabel* L_MeasureTime;
    TLabel* Label4;
    TLabel* L_SampleRate;
    TCheckBox* CK_IIR;
    TLabel* L_HPF;
    TLabel* L_LPF;
    TComboBox* C_HPF;
    TComboBox* C_LPF;
    TLabel* Label9;
    TComboBox* C_BSF;
    TComboBox* C_BSF_W;
    TLabel* Label10;
    TComboBox* C_MovAve;
    TLabel* L_CapHz;
    TEdit* E_Hz_Start;
    TLabel* Label6;
    TEdit* E_Hz_End;
    TLabel* Label7;
    TLabel* L_CapPower;
    TLabel* L_PowerMin;
    TLabel* Label3;
    TLabel* L_PowerMax;
    TLabel* L_Unit;
    TEdit* E_Power_Start;
    TLabel* Label5;
    TEdit* E_Power_End;
    TButton* btn_FftUpdate;
    TBitBtn* btn_Back;
    TEdit* L_Present;
    TLabel* Label2;
    TLabel* L_All;
    TBitBtn* btn_Next;
    TRadioButton* R_CH1;
    TRadioButton* R_CH2;
    TRadioButton* R_CH3;
    TRadioButton* R_CH4;
    TRadioButton* R_CH5;
    TRadioButton* R_CH6;
    TRadioButton* R_CH7;
    TRadioButton* R_CH8;
    TChart* Chart1;
    TLineSeries* LineSeries9;
    TChart* Chart2;
    TLineSeries* LineSeries1;
    TChart* Chart3;
    TLineSeries* LineSeries2;
    TChart* Chart4;
    TLineSeries* LineSeries3;
    TChart* Chart5;
    TLineSeries* LineSeries4;
    TChart* Chart6;
    TLineSeries* LineSeries5;
    TChart* Chart7;
    TLineSeries* LineSeries6;
    TChart* Chart8;
    TLineSeries* LineSeries7;
    TChart* ChartAnno;
    TPointSeries* Series1;
    TLabel* L_Anno;
    TImage* WaveletCanvas;
    TImage* ColorBar;
    TOpenDialog* OpenDialog1;

    void onFormCreate(TObject* Sender);
    void onCloseForm(TObject* Sender, TCloseAction& Action);
    void B_DataConvertClick(TObject* Sender);

    void dispWavletMenu(bool show);
    void resetDisp();
    void offMenu();
    void onMenu();

    // Queries of the conversion window.
    void getSettingInfo(bool checked[8], bool enabled[8], int* lpf, int* hpf, int* bsf, int* bsfWidth, int* movAve);
    void getMeasuredDate(TDateTime* out);
    // The first row's date-time as a UTC time: the instant the conversion's stamps count from.
    void getMeasuredDateUTC(TDateTime* out);
    void getFilePrefix(std::string* out);

    // Loading a log (LogLoading.cpp).
    void B_FileSelectClick(TObject* Sender);

    // Chart layout, paging and axes (Paging.cpp).
    void onVolRangeChange(TObject* Sender);
    TDateTime getTimeDuration();
    void changeTimeRange();
    void C_TimeRangeChange(TObject* Sender);
    void btn_BackClick(TObject* Sender);
    void btn_NextClick(TObject* Sender);
    void onLPresentChanged(TObject* Sender);
    void onTimeDispSelected(TObject* Sender);
    void onCHChanged(TObject* Sender);
    void onFormResize(TObject* Sender);
    void getPageDataNum(int* pageSamples, int* unitSamples);
    void resetProgressBar(int max);

    // Filtering and inversion of the shown curves (Filtering.cpp).
    void execIIR();
    void C_IIRValueChange(TObject* Sender);
    void CK_IIRClick(TObject* Sender);
    void chk_RevClick(TObject* Sender);

    // True while a load or a filter pass runs; they let the message loop run, and what the user starts
    // meanwhile must not start a second one (the spectrogram's update button asks this too).
    bool longWorkRunning() const { return longWork_; }

    // Spectrogram view (Spectrogram.cpp) and its drawing (ColorMap.cpp).
    void B_WaveletSettingClick(TObject* Sender);
    void RG_DispSelectClick(TObject* Sender);
    void btn_FftUpdateClick(TObject* Sender);
    void changeChart(int mode);
    bool execFFT();
    void chgFftDisp();
    void InitCanvas(int W, int O, int P);
    void setY_axis(int unused);
    void setSpecificfreq(fft_info* info);
    void CalcWaveletColor(int column, std::vector<double>& power);
    void setColorBar();
    TColor ConvDoubletoColor(double value);
    // Columns 0 to columns - 1 of a page, column j from frame first + j of G_WavletResult, or from
    // zeroFrame past the last frame; the same pixels as CalcWaveletColor for each column in turn, but
    // each pixel column painted once, from the column that stays visible there. Lets the message loop
    // run every 1,000 columns.
    void paintColumns(int first, int columns, const std::vector<double>& zeroFrame);

private:
    void createControls();
    void prepareChart(TChart* chart, bool setTitleVisible);

    // Loading (LogLoading.cpp).
    void loadLog();
    void switchModel(bool model2);
    void clearLogData();
    void setProgress(int64_t bytes);
    int64_t progressScale_ = 1;  // file bytes per progress step, so that a log of any size fits the bar

    // Paging (Paging.cpp).
    int timeRangePosition();
    // The page field's number for the page buttons; a text that is no number becomes page 1.
    int pageFieldNumber();
    int lastTimeRange_ = 3;  // the last list position that named a duration
    void placeAnnotations(TDateTime base);

    // Filtering (Filtering.cpp).
    void redrawRaw(TDateTime base, double sign);
    void filterPass(TDateTime base, double sign, double lpf, double hpf, double bsf, double bsfWidth, int movAve);

    // Long work: runs work with the flag set; the outermost one then applies an inversion, a filter switch
    // or a time display clicked meanwhile.
    void longWork(const std::function<void()>& work);
    bool longWork_ = false;
    bool revPending_ = false;
    bool filterSwitchPending_ = false;
    bool timeDispPending_ = false;

    // Spectrogram helpers (Spectrogram.cpp, ColorMap.cpp).
    // The band settings for a computation or a drawing; a window not longer than its overlap (only an
    // edited settings file brings one) gives the dialog's defaults, and the user is told once.
    void spectrogramSettings(fft_info* info);
    // The shown frequency range and the colour range as the fields give them when they pass the update
    // button's checks, else the last pair that passed (a drawing started by paging reports nothing).
    void shownFrequencyRange(double* low, double* high);
    void shownPowerRange(double* start, double* end);
    // Frames needed to cover a page of P samples with window W and overlap O (W > O): 1 when W >= P,
    // else 1 + ceil((P - W) / (W - O)).
    static int columnCount(int W, int O, int64_t P);
    double validHzStart_ = 0;
    double validHzEnd_ = -1;  // negative: nothing passed yet, the whole range 0 to fs/2 stands
    double validPowerStart_ = 0;
    double validPowerEnd_ = 1000;
    bool settingsWarned_ = false;  // the window/overlap message was shown for the present settings
    int framesWindow_ = 0;         // window length of the frames in G_WavletResult
    bool computing_ = false;       // execFFT runs (it lets the message loop run)
    bool computeAgain_ = false;    // asked for again meanwhile
    bool drawing_ = false;         // chgFftDisp runs
    bool drawAgain_ = false;
};

// The main window's caption; with a log shown it reads "<caption> :: <log file name>".
extern const char* const kMainCaption;

// Full path of the settings file: "setting_bv.ini" in the program's folder, unless tests moved it.
std::string SettingFilePath();
// Tests keep their settings files apart; an empty folder goes back to the program's folder.
void SetSettingFileFolder(const std::string& folder);

extern TMainForm* MainForm;

extern std::string G_FilePath;
extern std::string G_FNameFix;
extern TChart* G_TChart[8];
extern TRadioButton* G_L_CH[8];
extern TCheckBox* G_C_CH[8];
extern std::vector<double>* G_RawData_CH[8];
extern int32_t G_UseCH[8];
extern int32_t G_UseCHNum;
extern double G_McpCnt;
extern double G_Sample;
extern int32_t G_DataNum;
extern std::vector<double> G_RawData_CH1;
extern std::vector<double> G_RawData_CH2;
extern std::vector<double> G_RawData_CH3;
extern std::vector<double> G_RawData_CH4;
extern std::vector<double> G_RawData_CH5;
extern std::vector<double> G_RawData_CH6;
extern std::vector<double> G_RawData_CH7;
extern std::vector<double> G_RawData_CH8;
extern std::vector<anno_pos_info> G_AnnotationInfo;
extern TDateTime G_datetime;
extern TDateTime G_datetimeUTC;
extern bool G_iszorv2;
extern bool G_FilesizeFlag;
extern int32_t G_HeadSize;
extern int32_t G_WS_CH;
extern std::vector<fft_result> G_WavletResult;
extern bool G_is_FFT_Initialized;
extern calcWavelet m_cwavelet;
extern int32_t m_WindowCycle;
extern double G_PowerStart;
extern double G_PowerEnd;
extern double G_Scale_w;
extern double G_Scale_h;
extern int32_t G_YlimIndex_start;
extern int32_t G_YlimIndex_end;

// Disables the controls of offMenu for its lifetime and enables them again on every way out, an
// exception included.
class MenuOffScope {
public:
    explicit MenuOffScope(TMainForm& form) : form_(form) { form_.offMenu(); }
    ~MenuOffScope() { form_.onMenu(); }
    MenuOffScope(const MenuOffScope&) = delete;
    MenuOffScope& operator=(const MenuOffScope&) = delete;

private:
    TMainForm& form_;
};

// The step between two rows: the time of day of the row interval's whole milliseconds. EConvertError
// "Invalid argument to time encode" from 1000 ms on, so a log whose rows lie a second or more apart
// cannot be shown.
inline TDateTime RowStep(double intervalMs)
{
    // An interval beyond int (a single row's distance from the date-time origin) must raise too, not wrap.
    const int ms = intervalMs < 1000 ? static_cast<int>(intervalMs) : 1000;
    return EncodeTime(0, 0, 0, ms);
}
// X value of row j of a log column: the time base plus j steps, a product rather than a running sum, so
// that every route to the points (loading, a filter pass, the time display switch, the annotation marks)
// places a sample at the same time.
inline TDateTime GridX(TDateTime base, int64_t row, TDateTime step) { return base + double(row) * step; }
inline TDateTime RowX(TDateTime base, int64_t row, double intervalMs) { return GridX(base, row, RowStep(intervalMs)); }

// The time base of the X values: the first row's date-time in the clock-time display (position 1 of the
// time display), else 0.
inline TDateTime TimeBaseOf(int timeDisplayPosition) { return timeDisplayPosition == 1 ? G_datetime : 0.0; }

// How many of the loaded log's columns fill display channel index c (0 to 7); at least 1. A header that
// names a channel twice sends both columns, row by row, to one chart and sample vector.
int LogColumnsOf(int c);

// Moving average of n values: out[j] is the mean of in[j - n/2] to in[j + n - 1 - n/2], counting only the
// indices inside in. n >= 1; out gets in's size.
void MovingAverage(const std::vector<double>& in, int n, std::vector<double>& out);

// The part of a log's base name that names its annotation file ("annotation" + part + ".xml"): from the
// first "_" on when it is not the first character, else the base name without its last character
// ("rec_0012" -> "_0012", "rec0012" -> "rec001", "_12" -> "_1", "" -> "").
std::string AnnotationNamePart(const std::string& baseName);
