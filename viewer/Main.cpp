/*
 * Defines the viewer's shared globals and its main window. The constructor lays out every control
 * at fixed pixel positions and wires the handlers. onFormCreate then points the channel arrays
 * (charts, radio buttons, check boxes, sample vectors) at those controls and loads the stored
 * settings into them, so nothing that walks G_TChart, G_L_CH or G_C_CH may run before it.
 * resetDisp, offMenu and onMenu switch the view between empty, busy and loaded. longWork runs a
 * slow job with longWork_ set; clicks that arrive meanwhile only set pending flags, which the
 * outermost call replays once the job ends. onCloseForm writes the window's settings back to the
 * store.
 */
#include "viewer/Main.h"

#include <exception>

#include "conversion/DataConvertForm.h"
#include "measurement/SettingFile.h"
#include "platform/core/colors.h"
#include "platform/core/files.h"
#include "platform/core/sysutils.h"
#include "platform/ui/Application.h"
#include "viewer/Canvas.h"

TMainForm* MainForm = nullptr;

// Folder of the last opened log: loadLog starts its open dialog there and updates it, and
// onFormCreate and onCloseForm load and store it.
std::string G_FilePath;
std::string G_FNameFix;
TChart* G_TChart[8] = {};
TRadioButton* G_L_CH[8] = {};
TCheckBox* G_C_CH[8] = {};
// Point at G_RawData_CH1 .. G_RawData_CH8 in channel order once onFormCreate has run; null before
// that.
std::vector<double>* G_RawData_CH[8] = {};
int32_t G_UseCH[8] = {};
int32_t G_UseCHNum = 0;
// Row interval of the loaded log, and 0 when no log is loaded; several handlers test it before
// doing any work. loadLog derives G_Sample = 1000 / G_McpCnt and shows it in Hz, so 2 gives
// 500.0Hz.
double G_McpCnt = 0;
double G_Sample = 0;
int32_t G_DataNum = 0;
std::vector<double> G_RawData_CH1;
std::vector<double> G_RawData_CH2;
std::vector<double> G_RawData_CH3;
std::vector<double> G_RawData_CH4;
std::vector<double> G_RawData_CH5;
std::vector<double> G_RawData_CH6;
std::vector<double> G_RawData_CH7;
std::vector<double> G_RawData_CH8;
std::vector<anno_pos_info> G_AnnotationInfo;
TDateTime G_datetime = 0;
TDateTime G_datetimeUTC = 0;
// True selects the model-2 captions and boxes in switchModel.
bool G_iszorv2 = false;
// Set by loadLog for logs of 40000000 bytes or more; the filter switch then asks for confirmation
// again before redrawing.
bool G_FilesizeFlag = false;
int32_t G_HeadSize = 0;
int32_t G_WS_CH = -1;
std::vector<fft_result> G_WavletResult;
bool G_is_FFT_Initialized = false;
calcWavelet m_cwavelet;
int32_t m_WindowCycle = 0;
double G_PowerStart = 0;
double G_PowerEnd = 0;
double G_Scale_w = 0;
double G_Scale_h = 0;
int32_t G_YlimIndex_start = 0;
int32_t G_YlimIndex_end = 0;

namespace {

const char* const kSettingFileName = "setting_bv.ini";
// Empty means the program folder. SetSettingFileFolder replaces it, and SettingFilePath is the
// only reader.
std::string settingFolder;

}  // namespace

const char* const kMainCaption = "Kelmira";

std::string SettingFilePath()
{
    const std::string folder = settingFolder.empty() ? ProgramFolder() : settingFolder;
    return IncludeTrailingPathDelimiter(folder) + kSettingFileName;
}

void SetSettingFileFolder(const std::string& folder) { settingFolder = folder; }

// ---------------------------------------------------------------------------------------------------------
// The form and its controls.

TMainForm::TMainForm(TObject* Owner) : TForm(Owner)
{
    // The control arrays point at the controls of the window whose start-up filled them; until this
    // window's start-up they must not name an earlier window's (the resize handler tests them).
    for (int i = 0; i < 8; ++i) {
        G_TChart[i] = nullptr;
        G_L_CH[i] = nullptr;
        G_C_CH[i] = nullptr;
    }
    setCaption(kMainCaption);
    setClientSize(1300, 845);
    setPosition(poScreenCenter);
    setWindowState(wsMaximized);
    setAutoScroll(true);
    setScaled(false);
    setFontName("Tahoma");
    setFontHeight(-11);
    // createControls must come first, because the handler assignments below read control pointers
    // that it creates.
    createControls();

    // The spectrogram view's controls.
    B_WaveletSetting->OnClick = [this](TObject* s) { B_WaveletSettingClick(s); };
    RG_DispSelect->OnClick = [this](TObject* s) { RG_DispSelectClick(s); };
    btn_FftUpdate->OnClick = [this](TObject* s) { btn_FftUpdateClick(s); };

    // onFormCreate runs from OnCreate and fills the global control arrays that the resize handler
    // and resetDisp walk.
    OnCreate = [this](TObject* s) { onFormCreate(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { onCloseForm(s, a); };
    OnResize = [this](TObject* s) { onFormResize(s); };
}

namespace {

// With auto-size off, the label keeps the given size, so the coloured caption boxes set later in
// createControls keep a fixed width.
TLabel* label(TWinControl* parent, int left, int top, int width, int height, const std::string& caption)
{
    TLabel* l = Place<TLabel>(parent, left, top, width, height);
    l->setAutoSize(false);
    l->setCaption(caption);
    return l;
}

TComboBox* combo(TWinControl* parent, int left, int top, int width, int height, const std::vector<std::string>& items)
{
    TComboBox* c = Place<TComboBox>(parent, left, top, width, height);
    c->setItems(items);
    return c;
}

TCheckBox* check(TWinControl* parent, int left, int top, int width, int height, const std::string& caption)
{
    TCheckBox* c = Place<TCheckBox>(parent, left, top, width, height);
    c->setCaption(caption);
    return c;
}

TEdit* edit(TWinControl* parent, int left, int top, int width, int height, const std::string& text)
{
    TEdit* e = Place<TEdit>(parent, left, top, width, height);
    e->setText(text);
    return e;
}

}  // namespace

// Creates each control at a fixed position on the window or on a panel. The handlers for loading,
// paging, the channel boxes and the filter lists are attached at the end, once every control they
// reach exists.
void TMainForm::createControls()
{
    B_FileSelect = Place<TBitBtn>(this, 1, 8, 89, 30);
    B_FileSelect->setCaption("ファイル選択");
    B_WaveletSetting = Place<TBitBtn>(this, 1, 38, 89, 30);
    B_WaveletSetting->setCaption("Wavelet設定");
    B_DataConvert = Place<TButton>(this, 1, 69, 89, 30);
    B_DataConvert->setCaption("データ保存");
    B_DataConvert->OnClick = [this](TObject* s) { B_DataConvertClick(s); };

    RG_DispSelect = Place<TRadioGroup>(this, 94, 8, 170, 37);
    RG_DispSelect->setCaption("表示選択");
    RG_DispSelect->setColumns(2);
    RG_DispSelect->setItems({"波形", "Wavelet"});
    RG_DispSelect->setItemIndex(0);

    RG_TimeDispSelect = Place<TRadioGroup>(this, 96, 44, 170, 37);
    RG_TimeDispSelect->setCaption("時刻表示");
    RG_TimeDispSelect->setColumns(2);
    RG_TimeDispSelect->setItems({"経過時間", "絶対時間"});
    RG_TimeDispSelect->setItemIndex(0);
    RG_TimeDispSelect->OnClick = [this](TObject* s) { onTimeDispSelected(s); };

    ProgressBar1 = Place<TProgressBar>(this, 94, 87, 170, 17);
    ProgressBar1->setPosition(0);

    L_CH = label(this, 273, 8, 38, 13, "表示CH");

    // The model-2 panel lies under the model-1 panel: created first, it is covered.
    P_Zorv2_CH = Place<TPanel>(this, 273, 27, 200, 32);
    C_ChZ = check(P_Zorv2_CH, 14, 9, 50, 17, "ChZ");
    C_ChR = check(P_Zorv2_CH, 77, 9, 50, 17, "ChR");
    C_ChL = check(P_Zorv2_CH, 140, 9, 50, 17, "ChL");

    P_Zorv1_CH = Place<TPanel>(this, 272, 27, 225, 52);
    // CH1 .. CH4 form the top row and CH5 .. CH8 the second row, with the column taken from i % 4.
    // For example, i = 5 gives CH6 at left 60, top 29.
    TCheckBox** boxes[8] = {&C_CH1, &C_CH2, &C_CH3, &C_CH4, &C_CH5, &C_CH6, &C_CH7, &C_CH8};
    const int boxLeft[4] = {2, 60, 119, 178};
    for (int i = 0; i < 8; ++i)
        *boxes[i] = check(P_Zorv1_CH, boxLeft[i % 4], i < 4 ? 5 : 29, 50, 17, "CH" + std::to_string(i + 1));

    L_VolValue = label(this, 504, 8, 52, 21, "電圧範囲");
    C_VolValue = combo(this, 557, 8, 60, 21,
                       {"±100mV", "±50mV", "±10mV", "±1mV", "±500uV", "±200uV", "±100uV", "±50uV"});
    C_VolValue->setText("±200uV");

    L_TimeRange = label(this, 504, 36, 52, 21, "時間範囲");
    C_TimeRange = combo(this, 556, 36, 60, 21,
                        {"5秒", "10秒", "15秒", "30秒", "1分", "5分", "10分", "15分", "30分", "1時間", "2時間", "3時間",
                         "4時間", "8時間"});
    // The fourth entry is selected until onFormCreate puts the stored index in its place.
    C_TimeRange->setItemIndex(3);

    chk_Rev = check(this, 505, 63, 97, 17, "波形反転");
    chk_Rev->OnClick = [this](TObject* s) { chk_RevClick(s); };

    Label1 = label(this, 272, 90, 83, 21, "測定開始時刻");
    L_MeasureTime = AutoLabel(this, 357, 92, "");
    Label4 = label(this, 504, 90, 90, 21, "サンプリングレート");
    L_SampleRate = AutoLabel(this, 600, 90, "");

    // The box has no caption; the HPF, LPF and BSF labels to its right name what it switches.
    CK_IIR = check(this, 633, 8, 11, 17, "");
    CK_IIR->OnClick = [this](TObject* s) { CK_IIRClick(s); };
    L_HPF = label(this, 650, 8, 35, 21, "HPF");
    L_LPF = label(this, 650, 36, 35, 21, "LPF");
    C_HPF = combo(this, 686, 8, 60, 21, {"NONE", "12.5Hz", "7.5Hz", "3.5Hz", "1.5Hz", "0.5Hz", "0.1Hz"});
    C_LPF = combo(this, 686, 36, 60, 21, {"NONE", "100Hz", "50Hz", "40Hz", "30Hz", "13Hz", "8Hz", "4Hz", "0.5Hz"});
    Label9 = label(this, 650, 63, 35, 21, "BSF");
    C_BSF = combo(this, 686, 63, 60, 21, {"NONE", "50Hz", "60Hz"});
    // The band-stop width list has no none entry, so index 0 is its first width.
    C_BSF_W = combo(this, 752, 63, 42, 21, {"1", "3", "5"});
    Label10 = label(this, 650, 90, 52, 21, "移動平均");
    C_MovAve = combo(this, 701, 90, 60, 21, {"NONE", "2", "4", "6", "8", "10"});

    L_CapHz = label(this, 806, 8, 42, 21, "周波数");
    E_Hz_Start = edit(this, 846, 9, 38, 21, "0");
    Label6 = AutoLabel(this, 890, 13, "Hz - ");
    E_Hz_End = edit(this, 913, 8, 38, 21, "100");
    Label7 = AutoLabel(this, 957, 13, "Hz");
    L_CapPower = label(this, 808, 36, 40, 21, "PSD");
    L_PowerMin = AutoLabel(this, 849, 36, "");
    Label3 = AutoLabel(this, 894, 34, "-");
    L_PowerMax = AutoLabel(this, 907, 35, "");
    L_Unit = AutoLabel(this, 979, 36, "uV^2/Hz");
    L_Unit->setVisible(false);
    E_Power_Start = edit(this, 846, 58, 38, 21, "0");
    Label5 = AutoLabel(this, 890, 58, "-");
    E_Power_End = edit(this, 902, 58, 38, 21, "1000");
    btn_FftUpdate = Place<TButton>(this, 1022, 8, 39, 65);
    btn_FftUpdate->setCaption("更新");

    btn_Back = Place<TBitBtn>(this, 832, 85, 42, 25);
    btn_Back->setCaption("←");
    L_Present = edit(this, 891, 87, 40, 21, "0");
    Label2 = AutoLabel(this, 950, 87, "/");
    L_All = AutoLabel(this, 988, 90, "0");
    btn_Next = Place<TBitBtn>(this, 1022, 83, 42, 25);
    btn_Next->setCaption("→");

    // The caption labels of the view and filter settings get a sky-blue fill and the two
    // spectrogram captions a green one; setTransparent(false) is what lets each fill show.
    for (TLabel* l : {L_VolValue, L_TimeRange, L_HPF, L_LPF, Label9, Label10, Label4, Label1}) {
        l->setTransparent(false);
        l->setColor(clSkyBlue);
    }
    for (TLabel* l : {L_CapHz, L_CapPower}) {
        l->setTransparent(false);
        l->setColor(clMoneyGreen);
    }

    // Chart i takes series i of this list, so Chart1 holds LineSeries9 and ChartN, for N from 2
    // upward, holds LineSeries(N-1).
    const int chartTop[8] = {114, 198, 278, 358, 438, 518, 595, 675};
    TChart** charts[8] = {&Chart1, &Chart2, &Chart3, &Chart4, &Chart5, &Chart6, &Chart7, &Chart8};
    TLineSeries** series[8] = {&LineSeries9, &LineSeries1, &LineSeries2, &LineSeries3,
                               &LineSeries4, &LineSeries5, &LineSeries6, &LineSeries7};
    for (int i = 0; i < 8; ++i) {
        TChart* chart = Place<TChart>(this, i == 0 ? 96 : 97, chartTop[i], 1200, 80);
        chart->Legend().setVisible(false);
        chart->setView3D(false);
        chart->setAllowZoom(false);
        chart->setAllowPanning(false);
        chart->setBorderVisible(false);
        chart->LeftAxis().setAutomatic(false);
        chart->BottomAxis().Grid().setVisible(true);
        chart->BottomAxis().Grid().setColor(clGray);
        chart->BottomAxis().MinorGrid().setVisible(true);
        chart->BottomAxis().MinorGrid().setColor(clGray);
        chart->BottomAxis().MinorGrid().setStyle(TChartPenStyle::Dot);
        chart->BottomAxis().setMinorTickCount(4);
        chart->BottomAxis().setTickLength(2);
        // This is the one series made for each chart; the load and filter code reach it as
        // Series(0).
        TLineSeries* line = new TLineSeries(chart);
        *charts[i] = chart;
        *series[i] = line;
    }

    ChartAnno = Place<TChart>(this, 97, 788, 1200, 50);
    ChartAnno->Legend().setVisible(false);
    ChartAnno->setView3D(false);
    ChartAnno->setAllowZoom(false);
    ChartAnno->setAllowPanning(false);
    ChartAnno->setMargins(0, 0, 0, 0);
    ChartAnno->Title().setVisible(false);
    ChartAnno->LeftAxis().setAutomatic(false);
    ChartAnno->LeftAxis().SetMinMax(-200, 200);
    ChartAnno->RightAxis().setVisible(false);
    Series1 = new TPointSeries(ChartAnno);
    Series1->Pointer().setStyle(TPointerStyle::Triangle);
    Series1->Marks().setVisible(true);
    Series1->Marks().Font().setColor(clWhite);
    Series1->Marks().Font().setHeight(-13);
    Series1->Marks().setColor(clNavy);
    Series1->Marks().Frame().setVisible(true);
    Series1->Marks().Frame().setColor(clWhite);
    Series1->Marks().Frame().setWidth(2);
    Series1->Marks().setArrowLength(20);

    L_Anno = label(this, 5, 796, 90, 23, "Annotation");
    L_Anno->setFontHeight(-19);

    const int radioTop[8] = {146, 226, 306, 378, 466, 546, 618, 706};
    TRadioButton** radios[8] = {&R_CH1, &R_CH2, &R_CH3, &R_CH4, &R_CH5, &R_CH6, &R_CH7, &R_CH8};
    for (int i = 0; i < 8; ++i) {
        TRadioButton* r = new TRadioButton(this);
        // As wide as the column left of the charts: an opaque button any wider would cover a chart's edge.
        r->setBounds(1, radioTop[i], 95, 17);
        r->setCaption("CH" + std::to_string(i + 1));
        *radios[i] = r;
    }

    // The canvas is hidden until the spectrogram view is shown. C_IIRValueChange hides it,
    // together with ColorBar, again before recomputing.
    WaveletCanvas = Place<TImage>(this, 97, 118, 113, 37);
    WaveletCanvas->setVisible(false);
    ColorBar = Place<TImage>(this, 1, 114, 65, 408);

    OpenDialog1 = new TOpenDialog(this);

    // Loading, paging and filtering.
    B_FileSelect->OnClick = [this](TObject* s) { B_FileSelectClick(s); };
    C_VolValue->OnChange = [this](TObject* s) { onVolRangeChange(s); };
    C_TimeRange->OnChange = [this](TObject* s) { C_TimeRangeChange(s); };
    btn_Back->OnClick = [this](TObject* s) { btn_BackClick(s); };
    btn_Next->OnClick = [this](TObject* s) { btn_NextClick(s); };
    L_Present->OnChange = [this](TObject* s) { onLPresentChanged(s); };
    // All eleven boxes, the model-2 ones included, share one handler; switchModel decides which
    // three of them G_C_CH names.
    for (TCheckBox* box : {C_CH1, C_CH2, C_CH3, C_CH4, C_CH5, C_CH6, C_CH7, C_CH8, C_ChZ, C_ChR, C_ChL})
        box->OnClick = [this](TObject* s) { onCHChanged(s); };
    // Any change in these five lists goes to C_IIRValueChange. That handler does nothing without a
    // log and runs a filter pass only while CK_IIR is checked; with the switch unchecked, only its
    // spectrogram part runs.
    for (TComboBox* list : {C_HPF, C_LPF, C_BSF, C_BSF_W, C_MovAve})
        list->OnChange = [this](TObject* s) { C_IIRValueChange(s); };
}

// ---------------------------------------------------------------------------------------------------------
// Start-up.

void TMainForm::prepareChart(TChart* chart, bool setTitleVisible)
{
    // With false the title keeps its current visibility; ChartAnno's title was hidden in
    // createControls.
    if (setTitleVisible)
        chart->Title().setVisible(true);
    chart->Title().setCaption("\n");
    chart->LeftAxis().Title().setVisible(true);
    chart->LeftAxis().Title().setCaption("");
    chart->LeftAxis().setLabelsSize(70);
    chart->BottomAxis().setDateTimeFormat("hh:nn:ss");
    chart->BottomAxis().setAutomatic(false);
}

void TMainForm::onFormCreate(TObject*)
{
    // An unreadable settings file is reported, and the window still starts: the store then answers
    // every load with its fixed values.
    try {
        SettingFileInit(SettingFilePath());
    } catch (const std::exception& e) {
        Application->ShowException(e);
    }

    // With no stored log folder, the open dialog starts in the program folder.
    if (!LoadLOGFilePath(&G_FilePath))
        G_FilePath = ProgramFolder();

    TChart* const charts[8] = {Chart1, Chart2, Chart3, Chart4, Chart5, Chart6, Chart7, Chart8};
    TRadioButton* const radios[8] = {R_CH1, R_CH2, R_CH3, R_CH4, R_CH5, R_CH6, R_CH7, R_CH8};
    TCheckBox* const boxes[8] = {C_CH1, C_CH2, C_CH3, C_CH4, C_CH5, C_CH6, C_CH7, C_CH8};
    std::vector<double>* const data[8] = {&G_RawData_CH1, &G_RawData_CH2, &G_RawData_CH3, &G_RawData_CH4,
                                          &G_RawData_CH5, &G_RawData_CH6, &G_RawData_CH7, &G_RawData_CH8};
    // From here on, G_TChart, G_L_CH, G_C_CH and G_RawData_CH name this window's controls and
    // vectors, and every later step walks them, resetDisp included.
    for (int i = 0; i < 8; ++i) {
        G_TChart[i] = charts[i];
        G_L_CH[i] = radios[i];
        G_C_CH[i] = boxes[i];
        G_RawData_CH[i] = data[i];
    }

    // ChartAnno gets the same axis setup and formats, but its title stays hidden.
    for (TChart* chart : G_TChart) prepareChart(chart, true);
    prepareChart(ChartAnno, false);

    for (std::vector<double>* samples : G_RawData_CH) samples->clear();

    // Each Load call takes the current index as its default and may overwrite it; the result is
    // then written back into the list.
    int timeRange = C_TimeRange->itemIndex();
    LoadTimeRange(&timeRange);
    C_TimeRange->setItemIndex(timeRange);
    int voltRange = C_VolValue->itemIndex();
    LoadVoltRange(&voltRange);
    C_VolValue->setItemIndex(voltRange);

    // Outputs the store leaves untouched keep the window's own values.
    bool filterOn = CK_IIR->checked();
    int lpf = C_LPF->itemIndex();
    int hpf = C_HPF->itemIndex();
    int bsf = C_BSF->itemIndex();
    int bsfWidth = C_BSF_W->itemIndex();
    int movAve = C_MovAve->itemIndex();
    LoadFilterSetting(&filterOn, &lpf, &hpf, &bsf, &bsfWidth, &movAve);
    int timeDisp = RG_TimeDispSelect->itemIndex();
    LoadTimeDispSetting(&timeDisp);

    C_HPF->setItemIndex(hpf);
    C_LPF->setItemIndex(lpf);
    CK_IIR->setChecked(filterOn);
    C_BSF->setItemIndex(bsf);
    C_BSF_W->setItemIndex(bsfWidth);
    C_MovAve->setItemIndex(movAve);
    RG_TimeDispSelect->setItemIndex(timeDisp);

    // These defaults match the texts that createControls gave E_Hz_Start and E_Hz_End.
    double low = 0;
    double high = 100;
    // A stored range that does not read back (a negative number typed before, another decimal
    // separator) is reported, and the start-up still completes with what the store gave.
    try {
        LoadDispWaveRanges(&low, &high);
    } catch (const std::exception& e) {
        Application->ShowException(e);
    }
    E_Hz_Start->setText(FloatToStr(low));
    E_Hz_End->setText(FloatToStr(high));

    chk_Rev->setChecked(LoadisRev());

    // Bottom of the moving-average list plus 10 pixels: with the positions from createControls, 90
    // + 21 + 10 = 121.
    G_HeadSize = C_MovAve->top() + C_MovAve->height() + 10;

    // The model-2 panel lies covered under the model-1 panel until a model-2 log comes: hidden, its
    // boxes take no keyboard focus and cannot be toggled unseen.
    P_Zorv2_CH->setVisible(false);

    // The window opens on the waveform view with the spectrogram controls hidden, a black canvas,
    // and every menu control off until a log loads.
    dispWavletMenu(false);
    ClearFrame(WaveletCanvas, clBlack);
    resetDisp();
}

void TMainForm::dispWavletMenu(bool show)
{
    for (TControl* c : std::initializer_list<TControl*>{
             WaveletCanvas, L_CapPower, L_CapHz, E_Hz_Start, E_Hz_End, E_Power_Start, E_Power_End, Label5, Label6,
             Label7, L_PowerMin, L_PowerMax, Label3, ColorBar, btn_FftUpdate, L_Unit})
        c->setVisible(show);
}

// Returns the window to its empty state: counts at 0, charts and radio buttons hidden, labels
// cleared, menu off. The sample vectors and series keep their contents, so G_McpCnt at 0 is what
// marks the view as empty.
void TMainForm::resetDisp()
{
    setCaption(kMainCaption);
    G_UseCHNum = 0;
    G_McpCnt = 0;
    G_DataNum = 0;
    RG_DispSelect->setItemIndex(0);
    for (TCheckBox* box : G_C_CH) box->setChecked(false);
    for (int k = 0; k < 8; ++k) {
        G_TChart[k]->setVisible(false);
        G_L_CH[k]->setVisible(false);
    }
    ChartAnno->setVisible(false);
    L_Anno->setVisible(false);
    L_MeasureTime->setCaption("");
    L_SampleRate->setCaption("");
    offMenu();
}

// Disables the channel boxes and the view and filter controls. The file, inversion, paging and
// spectrogram buttons stay enabled, which is why B_FileSelectClick and chk_RevClick test longWork_
// themselves.
void TMainForm::offMenu()
{
    for (TCheckBox* box : G_C_CH) box->setEnabled(false);
    for (TControl* c :
         std::initializer_list<TControl*>{CK_IIR, L_Present, RG_DispSelect, RG_TimeDispSelect, C_HPF, C_LPF, C_BSF,
                                          C_BSF_W, C_MovAve, C_TimeRange, C_VolValue, B_DataConvert})
        c->setEnabled(false);
}

// Enables only the boxes of channels the log uses, skipping channel numbers outside 1 .. 8, and
// then the same controls that offMenu disables. With G_UseCHNum at 0, no channel box is enabled.
void TMainForm::onMenu()
{
    for (int i = 0; i < G_UseCHNum && i < 8; ++i) {
        const int channel = G_UseCH[i];
        if (channel >= 1 && channel <= 8)
            G_C_CH[channel - 1]->setEnabled(true);
    }
    for (TControl* c :
         std::initializer_list<TControl*>{CK_IIR, L_Present, RG_DispSelect, RG_TimeDispSelect, C_HPF, C_LPF, C_BSF,
                                          C_BSF_W, C_MovAve, C_TimeRange, C_VolValue, B_DataConvert})
        c->setEnabled(true);
}

// Runs work with longWork_ set. A nested call only runs its work; the outermost call clears the
// flag and then replays what was clicked meanwhile, the time display first and then one redraw.
void TMainForm::longWork(const std::function<void()>& work)
{
    const bool outer = !longWork_;
    longWork_ = true;
    try {
        work();
    } catch (...) {
        // Only the outermost call resets the flags, so an inner failure leaves longWork_ set for
        // the job still running around it, and nothing pending is replayed after an error.
        if (outer) {
            longWork_ = false;
            revPending_ = false;
            filterSwitchPending_ = false;
            timeDispPending_ = false;
        }
        throw;
    }
    if (!outer)
        return;
    longWork_ = false;
    if (timeDispPending_) {
        timeDispPending_ = false;
        onTimeDispSelected(RG_TimeDispSelect);
    }
    if (revPending_ || filterSwitchPending_) {
        // One redraw with both switches as they are now; an inversion also relabels the voltage axes.
        const bool inversion = revPending_;
        revPending_ = false;
        filterSwitchPending_ = false;
        // chk_RevClick ends in execIIR, which reads CK_IIR itself, so replaying an inversion also
        // settles a pending filter switch.
        if (inversion)
            chk_RevClick(chk_Rev);
        else
            CK_IIRClick(CK_IIR);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Closing and the conversion window.

void TMainForm::onCloseForm(TObject*, TCloseAction&)
{
    // Writes the window's settings into the store; SettingFileUpdate then saves the file.
    SetTimeRange(C_TimeRange->itemIndex());
    SetVoltRange(C_VolValue->itemIndex());
    SetFilterSetting(CK_IIR->checked(), C_LPF->itemIndex(), C_HPF->itemIndex(), C_BSF->itemIndex(),
                     C_BSF_W->itemIndex(), C_MovAve->itemIndex());
    SetisRev(chk_Rev->checked());
    SetTimeDispSetting(RG_TimeDispSelect->itemIndex());
    double low = 0;
    double high = 0;
    // If either frequency edit is not a number, both defaults are stored. For example, a start of
    // "abc" with an end of "50" stores 0 and 100.
    if (TryStrToFloat(E_Hz_Start->text(), low) && TryStrToFloat(E_Hz_End->text(), high))
        SetDispWaveRanges(low, high);
    else
        SetDispWaveRanges(0, 100);
    SetLOGFilePath(G_FilePath);
    // A folder that cannot take the file must not keep the program from closing.
    try {
        SettingFileUpdate();
    } catch (const std::exception& e) {
        Application->ShowException(e);
    }
}

void TMainForm::B_DataConvertClick(TObject*)
{
    // Enabled while the raw curves are redrawn after an inversion change: the conversion waits for it.
    if (longWorkRunning())
        return;
    // G_McpCnt is 0 until a log loads, and it is 0 again after resetDisp.
    if (G_McpCnt != 0)
        DataConvert_Form->ShowModal();
    else
        Application->MessageBox("先に対象のファイルを選択してください", "Information", MB_ICONINFORMATION);
}

// Reports the channel boxes as they stand and the filter list positions. With CK_IIR off, every
// position reads as 0, which is none for the four lists that have a none entry and the first width
// for the band-stop width list.
void TMainForm::getSettingInfo(bool checked[8], bool enabled[8], int* lpf, int* hpf, int* bsf, int* bsfWidth,
                               int* movAve)
{
    for (int i = 0; i < 8; ++i) {
        checked[i] = G_C_CH[i]->checked();
        enabled[i] = G_C_CH[i]->enabled();
    }
    if (CK_IIR->checked()) {
        *lpf = C_LPF->itemIndex();
        *hpf = C_HPF->itemIndex();
        *bsf = C_BSF->itemIndex();
        *bsfWidth = C_BSF_W->itemIndex();
        *movAve = C_MovAve->itemIndex();
    } else {
        *lpf = *hpf = *bsf = *bsfWidth = *movAve = 0;
    }
}

// These return the start times and the annotation name part of the last log read; resetDisp does
// not clear them.
void TMainForm::getMeasuredDate(TDateTime* out) { *out = G_datetime; }

void TMainForm::getMeasuredDateUTC(TDateTime* out) { *out = G_datetimeUTC; }

void TMainForm::getFilePrefix(std::string* out) { *out = G_FNameFix; }
