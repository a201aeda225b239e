/*
 * Builds the data-conversion window and carries its settings from one opening to the next. The
 * constructor lays out the controls, then points the shared global arrays (C_CH, FFT_Check,
 * E_FFT_Label, E_From, E_To, G_RawDataCH) at them, so the writers and the run can reach each
 * channel or band row by index. onShow fills the window from the main form and the settings store.
 * onClose writes the window back to that store, and is refused while a run is in progress. Before
 * an FFT run, WavletSettingCheck turns the checked band rows into G_FreqSetting and
 * G_FreqSetIndex, which the FFT writer then reads.
 */
#include "conversion/DataConvertForm.h"

#include <cmath>

#include <QApplication>
#include <QStyle>
#include <QToolButton>

#include "measurement/SettingFile.h"
#include "platform/core/exceptions.h"
#include "platform/core/files.h"
#include "platform/core/msgbox.h"
#include "platform/core/sysutils.h"
#include "platform/ui/Application.h"
#include "viewer/FFTSettingForm.h"
#include "viewer/Main.h"

// The window's single instance; set and used outside this file.
TDataConvert_Form* DataConvert_Form = nullptr;
TEdit* E_FFT_Label[8] = {};
TCheckBox* FFT_Check[8] = {};
TEdit* E_From[8] = {};
TEdit* E_To[8] = {};
TCheckBox* C_CH[8] = {};
// The first G_CHNum entries are indices into C_CH of the ticked channels, in channel order; the
// run fills them on each press.
int G_UseCH_CONV[8] = {};
int G_CHNum = 0;
// Filled from the main form on every opening: which channel boxes start ticked and which can be
// used; FFTHead lists the enabled ones.
bool G_isChked[8] = {};
bool G_isEnabled[8] = {};
std::vector<double>* G_RawDataCH[8] = {};
// Indexed by band row, not by selection order; rows that are not checked stay at 0 to 0.
freq_setting G_FreqSetting[8] = {};
int G_FreqSetCount = 0;
// The first G_FreqSetCount entries are the row numbers of the checked bands, in row order. For
// example, with rows 0 and 3 checked this holds {0, 3} and the count is 2.
int G_FreqSetIndex[8] = {};
// Built in this order before the program entry runs, destroyed in the reverse order at exit.
calcWavelet m_cwaveletconv;
FiltFunc m_filtfunc;

namespace {

constexpr int kOutputSection = 1;  // "OUTPUT" in the settings store
constexpr int kBands = 8;

// A fixed char array rather than a std::string, so the table below can be constexpr.
struct DefaultBand {
    char name[16];
    double from;
    double to;
};

// The reset's bands. The first name is lower case, unlike the form's first text.
constexpr DefaultBand kDefaultBands[kBands] = {
    {"delta", 0.5, 4.0},    {"Theta", 4.0, 8.0}, {"Alpha", 8.0, 13.0}, {"Beta", 13.0, 30.0},
    {"Gamma", 30.0, 100.0}, {"", 0, 0},          {"", 0, 0},           {"", 0, 0},
};

// The texts the form starts with, before the first opening replaces them.
const char* const kFormBands[kBands][3] = {
    {"Delta", "0.5", "4.0"},
    {"Theta", "4.0", "8.0"},
    {"Alpha", "8.0", "13.0"},
    {"Beta", "13.0", "30.0"},
    {"Gamma", "30.0", "100.0"},
    {"", "", ""},
    {"", "", ""},
    {"", "", ""},
};

const char* const kWarning = "Warning";

// A check box of the fixed height 17 placed on parent.
TCheckBox* check(TWinControl* parent, int left, int top, int width, const std::string& caption)
{
    TCheckBox* c = Place<TCheckBox>(parent, left, top, width, 17);
    c->setCaption(caption);
    return c;
}

// A drop-down list of the fixed height 21 holding items.
TComboBox* combo(TWinControl* parent, int left, int top, int width, const std::vector<std::string>& items)
{
    TComboBox* c = Place<TComboBox>(parent, left, top, width, 21);
    c->setItems(items);
    return c;
}

// The text of a limit as the platform writes numbers: 4.0 gives "4", 0.5 gives "0.5".
std::string limitText(double v) { return FloatToStr(v); }

// The name text splits at every "-"; n separators give n + 1 parts, empty ones kept (an empty text is one
// empty name).
std::vector<std::string> splitNames(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        // For "Alpha-Beta", the first dash is at 5, which gives "Alpha"; the search then restarts
        // at 6 and finds no dash, which gives "Beta" and ends the loop.
        const size_t dash = text.find('-', start);
        parts.push_back(text.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
        if (dash == std::string::npos)
            break;
        start = dash + 1;
    }
    return parts;
}

void warn(const std::string& text) { Application->MessageBox(text, kWarning, MB_ICONWARNING); }

}  // namespace

// The controls must exist before the global arrays below are pointed at them. onShow later
// repoints entries 2, 4 and 6 of C_CH by model.
TDataConvert_Form::TDataConvert_Form(TObject* Owner) : TForm(Owner)
{
    setCaption("データ保存");
    setClientSize(640, 600);
    setBorderIcons(biSystemMenu | biMaximize);
    setWindowState(wsMaximized);
    setAutoScroll(true);
    setFontName("Tahoma");
    setFontHeight(-11);
    createControls();

    TEdit* const specs[kBands] = {E_Spec1, E_Spec2, E_Spec3, E_Spec4, E_Spec5, E_Spec6, E_Spec7, E_Spec8};
    TCheckBox* const checks[kBands] = {Chk_1, Chk_2, Chk_3, Chk_4, Chk_5, Chk_6, Chk_7, Chk_8};
    TEdit* const froms[kBands] = {E_From1, E_From2, E_From3, E_From4, E_From5, E_From6, E_From7, E_From8};
    TEdit* const tos[kBands] = {E_To1, E_To2, E_To3, E_To4, E_To5, E_To6, E_To7, E_To8};
    TCheckBox* const boxes[8] = {C_CH1, C_CH2, C_CH3, C_CH4, C_CH5, C_CH6, C_CH7, C_CH8};
    // The raw sample vectors are globals rather than controls, so the destructor leaves these
    // pointers in place.
    std::vector<double>* const raw[8] = {&G_RawData_CH1, &G_RawData_CH2, &G_RawData_CH3, &G_RawData_CH4,
                                         &G_RawData_CH5, &G_RawData_CH6, &G_RawData_CH7, &G_RawData_CH8};
    for (int k = 0; k < kBands; ++k) {
        FFT_Check[k] = checks[k];
        E_FFT_Label[k] = specs[k];
        E_From[k] = froms[k];
        E_To[k] = tos[k];
    }
    for (int k = 0; k < 8; ++k) {
        C_CH[k] = boxes[k];
        G_RawDataCH[k] = raw[k];
    }

    // The form calls these through std::function wrappers; they capture this, so the window must
    // outlive its own events.
    OnShow = [this](TObject* s) { onShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { onClose(s, a); };
}

TDataConvert_Form::~TDataConvert_Form()
{
    // The control arrays point into this window; leave none dangling for a later window.
    if (C_CH[0] == C_CH1) {
        // This runs only when C_CH[0] still names this window's box, so a window built later keeps
        // the arrays it set.
        for (int k = 0; k < 8; ++k) {
            C_CH[k] = nullptr;
            FFT_Check[k] = nullptr;
            E_FFT_Label[k] = nullptr;
            E_From[k] = nullptr;
            E_To[k] = nullptr;
        }
    }
}

void TDataConvert_Form::createControls()
{
    Label25 = AutoLabel(this, 16, 12, "1. 出力先のディレクトリを選択してください");
    Label3 = AutoLabel(this, 32, 40, "出力ディレクトリ");
    e_logdir = Place<TEdit>(this, 130, 36, 440, 21);
    SpeedButton1 = Place<TSpeedButton>(this, 574, 35, 23, 23);
    // The folder icon is added only when the speed button's widget really is a QToolButton;
    // otherwise the button stays without an icon.
    if (auto* button = dynamic_cast<QToolButton*>(SpeedButton1->widget()))
        button->setIcon(QApplication::style()->standardIcon(QStyle::SP_DirIcon));
    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };

    Label26 = AutoLabel(this, 16, 76, "2. 対象CHおよび、FIRフィルターを選択してください");
    Label1 = AutoLabel(this, 32, 104, "対象CH");
    // Only one of the two panels shows, chosen by the model of the loaded log on every opening.
    P_Zorv2_CH = Place<TPanel>(this, 130, 96, 440, 30);
    C_ChZ = check(P_Zorv2_CH, 8, 6, 52, "ChZ");
    C_ChR = check(P_Zorv2_CH, 62, 6, 52, "ChR");
    C_ChL = check(P_Zorv2_CH, 116, 6, 52, "ChL");
    P_Zorv2_CH->hide();
    P_Zorv1_CH = Place<TPanel>(this, 130, 96, 440, 30);
    TCheckBox** boxes[8] = {&C_CH1, &C_CH2, &C_CH3, &C_CH4, &C_CH5, &C_CH6, &C_CH7, &C_CH8};
    // The boxes are spaced 54 apart: CH8 starts at 8 + 54 * 7 = 386 and ends at 438, inside the
    // 440-wide panel.
    for (int i = 0; i < 8; ++i) *boxes[i] = check(P_Zorv1_CH, 8 + 54 * i, 6, 52, "CH" + std::to_string(i + 1));

    Label5 = AutoLabel(this, 32, 140, "フィルター");
    Label2 = AutoLabel(this, 130, 140, "HPF");
    C_HPF = combo(this, 160, 136, 70, {"NONE", "12.5Hz", "7.5Hz", "3.5Hz", "1.5Hz", "0.5Hz", "0.1Hz"});
    C_HPF->setText("NONE");
    Label4 = AutoLabel(this, 250, 140, "LPF");
    C_LPF = combo(this, 280, 136, 70, {"NONE", "100Hz", "50Hz", "40Hz", "30Hz", "13Hz", "8Hz", "4Hz", "0.5Hz"});
    C_LPF->setItemIndex(0);
    Label29 = AutoLabel(this, 370, 140, "BSF");
    C_BSF = combo(this, 400, 136, 70, {"NONE", "50.0Hz", "60.0Hz"});
    C_BSF->setItemIndex(0);
    Label30 = AutoLabel(this, 130, 172, "BSF Width");
    C_BSF_W = combo(this, 200, 168, 50, {"1", "3", "5"});
    C_BSF_W->setItemIndex(0);
    Label28 = AutoLabel(this, 270, 172, "Moving Average");
    C_MovAve = combo(this, 370, 168, 60, {"NONE", "2", "4", "6", "8", "10"});
    C_MovAve->setItemIndex(0);
    // The box stays hidden, but its ticked state still decides whether the run writes annotations,
    // and it is loaded and saved with the other settings.
    C_isAnno = check(this, 450, 170, 100, "annotation");
    C_isAnno->setChecked(true);
    C_isAnno->hide();

    Label27 = AutoLabel(this, 16, 208, "3. 波形出力かFFT出力のどちらかを選択してください");
    R_DataSelect = Place<TRadioButton>(this, 32, 234, 100, 17);
    R_DataSelect->setCaption("波形出力");
    R_DataSelect->setChecked(true);
    R_FFTSelect = Place<TRadioButton>(this, 140, 234, 100, 17);
    R_FFTSelect->setCaption("FFT出力");

    Label6 = AutoLabel(this, 48, 266, "Window Size (Points)");
    // Index 1 is "256" and, for the overlap list below, index 3 is "64"; btn_ResetClick returns to
    // the same two positions.
    cmb_WindowCycle = combo(this, 190, 262, 70, {"128", "256", "512", "1024", "2048", "4096", "8192"});
    cmb_WindowCycle->setItemIndex(1);
    Label7 = AutoLabel(this, 290, 266, "Overlap Size (Points)");
    cmb_Overlap = combo(this, 430, 262, 70, {"0", "16", "32", "64", "128", "256", "512", "1024", "2048", "4096"});
    cmb_Overlap->setItemIndex(3);

    Label17 = AutoLabel(this, 48, 298, "特定周波数範囲(0Hz - 100Hz)");
    TCheckBox** checks[kBands] = {&Chk_1, &Chk_2, &Chk_3, &Chk_4, &Chk_5, &Chk_6, &Chk_7, &Chk_8};
    TEdit** specs[kBands] = {&E_Spec1, &E_Spec2, &E_Spec3, &E_Spec4, &E_Spec5, &E_Spec6, &E_Spec7, &E_Spec8};
    TEdit** froms[kBands] = {&E_From1, &E_From2, &E_From3, &E_From4, &E_From5, &E_From6, &E_From7, &E_From8};
    TEdit** tos[kBands] = {&E_To1, &E_To2, &E_To3, &E_To4, &E_To5, &E_To6, &E_To7, &E_To8};
    for (int k = 0; k < kBands; ++k) {
        // The rows are 27 apart: the eighth starts at 322 + 27 * 7 = 511, above the progress bar
        // at 546.
        const int top = 322 + 27 * k;
        *checks[k] = check(this, 64, top + 2, 20, "");
        *specs[k] = Place<TEdit>(this, 88, top, 110, 21);
        (*specs[k])->setText(kFormBands[k][0]);
        *froms[k] = Place<TEdit>(this, 210, top, 60, 21);
        (*froms[k])->setText(kFormBands[k][1]);
        AutoLabel(this, 274, top + 4, "Hz - ");
        *tos[k] = Place<TEdit>(this, 306, top, 60, 21);
        (*tos[k])->setText(kFormBands[k][2]);
        AutoLabel(this, 370, top + 4, "Hz");
    }

    ProgressBar1 = Place<TProgressBar>(this, 16, 546, 608, 17);
    btn_Exec = Place<TButton>(this, 336, 570, 90, 25);
    btn_Exec->setCaption("保存実行");
    btn_Exec->OnClick = [this](TObject* s) { btn_ExecClick(s); };
    btn_Close = Place<TButton>(this, 434, 570, 90, 25);
    btn_Close->setCaption("閉じる");
    btn_Close->OnClick = [this](TObject* s) { btn_CloseClick(s); };
    btn_Reset = Place<TButton>(this, 532, 570, 90, 25);
    btn_Reset->setCaption("初期値に戻す");
    btn_Reset->OnClick = [this](TObject* s) { btn_ResetClick(s); };
}

void TDataConvert_Form::onShow(TObject*)
{
    std::string folder;
    if (LoadConvFilePath(&folder))
        e_logdir->setText(folder);
    else
        e_logdir->setText(ProgramFolder());

    int lpf = 0, hpf = 0, bsf = 0, bsfWidth = 0, movAve = 0;
    MainForm->getSettingInfo(G_isChked, G_isEnabled, &lpf, &hpf, &bsf, &bsfWidth, &movAve);

    // The C_CH slots must be chosen before the loop below, which enables and ticks whatever boxes
    // C_CH then holds.
    if (G_iszorv2) {
        C_CH[2] = C_ChZ;
        C_CH[4] = C_ChR;
        C_CH[6] = C_ChL;
        P_Zorv2_CH->show();
        P_Zorv1_CH->hide();
    } else {
        C_CH[2] = C_CH3;
        C_CH[4] = C_CH5;
        C_CH[6] = C_CH7;
        P_Zorv1_CH->show();
        P_Zorv2_CH->hide();
    }
    for (int k = 0; k < 8; ++k) {
        C_CH[k]->setEnabled(G_isEnabled[k]);
        C_CH[k]->setChecked(G_isChked[k]);
    }

    // The main form gives list positions rather than values; the run maps them to values through
    // the get_*_Value calls.
    C_HPF->setItemIndex(hpf);
    C_LPF->setItemIndex(lpf);
    C_BSF->setItemIndex(bsf);
    C_BSF_W->setItemIndex(bsfWidth);
    C_MovAve->setItemIndex(movAve);

    double ranges[kBands * 2];
    bool enabled[kBands];
    // Stored ranges bring back the limits, the ticks, the names and both list positions. Without
    // them, everything goes back to the defaults through btn_ResetClick.
    if (LoadWaveRanges(kOutputSection, ranges, enabled)) {
        for (int k = 0; k < kBands; ++k) {
            E_From[k]->setText(limitText(ranges[2 * k]));
            E_To[k]->setText(limitText(ranges[2 * k + 1]));
            FFT_Check[k]->setChecked(enabled[k]);
        }
        std::string names;
        if (LoadLabelName(&names)) {
            const std::vector<std::string> parts = splitNames(names);
            for (int k = 0; k < kBands; ++k) {
                // onClose stores eight names joined by seven dashes, which split back into at
                // least eight parts. Fewer parts make onShow throw here, after the limits have
                // already been set.
                if (k >= static_cast<int>(parts.size()))
                    throw EListError::OutOfBounds(k);
                E_FFT_Label[k]->setText(parts[k]);
            }
        }
        int position = 0;
        LoadWindowCycle(kOutputSection, &position);
        cmb_WindowCycle->setItemIndex(position);
        LoadOverlap(kOutputSection, &position);
        cmb_Overlap->setItemIndex(position);
    } else {
        btn_ResetClick(this);
    }

    C_isAnno->setChecked(LoadisAnnotation());
}

void TDataConvert_Form::onClose(TObject*, TCloseAction& Action)
{
    // The run lets the message loop run; the window stays until it has finished its file.
    if (running_) {
        // caNone keeps the window open, so the run's controls and the global arrays stay valid
        // until it returns.
        Action = caNone;
        return;
    }
    SetConvFilePath(e_logdir->text());

    double ranges[kBands * 2];
    bool enabled[kBands];
    for (int k = 0; k < kBands; ++k) {
        enabled[k] = FFT_Check[k]->checked();
        // StrToFloat throws on text that is not a number; the catch below then stores 0 to 0 for
        // that row alone.
        try {
            const double from = StrToFloat(E_From[k]->text());
            const double to = StrToFloat(E_To[k]->text());
            ranges[2 * k] = from;
            ranges[2 * k + 1] = to;
        } catch (...) {
            // A limit that is not a number is stored as 0 to 0; the row keeps its on/off state.
            ranges[2 * k] = 0;
            ranges[2 * k + 1] = 0;
        }
    }
    SetWaveRanges(kOutputSection, ranges, enabled);

    std::string names;
    // For example, "Delta", "Theta" and six empty names give "Delta-Theta------", which splitNames
    // turns back into eight names.
    for (int k = 0; k < kBands; ++k) {
        if (k > 0)
            names += '-';
        names += E_FFT_Label[k]->text();
    }
    SetLabelName(names);
    SetisAnnotation(C_isAnno->checked());
    SetWindowCycle(kOutputSection, cmb_WindowCycle->itemIndex());
    SetOverlap(kOutputSection, cmb_Overlap->itemIndex());
    // Nothing set above is written out until this call.
    SettingFileUpdate();
}

// Only the window length, the overlap and the band rows are reset; the channels, the filters and
// the folder keep their values. Every row is unticked, and rows 6 to 8 get an empty name and the
// limits "0".
void TDataConvert_Form::btn_ResetClick(TObject*)
{
    cmb_WindowCycle->setItemIndex(1);
    cmb_Overlap->setItemIndex(3);
    for (int k = 0; k < kBands; ++k) {
        FFT_Check[k]->setChecked(false);
        E_FFT_Label[k]->setText(kDefaultBands[k].name);
        E_From[k]->setText(limitText(kDefaultBands[k].from));
        E_To[k]->setText(limitText(kDefaultBands[k].to));
    }
}

// Close goes through onClose, so a press during a run is refused there as well.
void TDataConvert_Form::btn_CloseClick(TObject*) { Close(); }

void TDataConvert_Form::SpeedButton1Click(TObject*)
{
    std::string folder = e_logdir->text();
    // The text changes only when the dialog is confirmed; a cancel leaves the previous folder in
    // place.
    if (SelectDirectory("フォルダを選択してください。", "", folder, sdNewUI, nullptr))
        e_logdir->setText(folder);
}

// The channel boxes, the band ticks, the folder field, its button and the close button are not
// switched here.
void TDataConvert_Form::setBtnStatus(bool enabled)
{
    btn_Exec->setEnabled(enabled);
    R_DataSelect->setEnabled(enabled);
    R_FFTSelect->setEnabled(enabled);
    cmb_WindowCycle->setEnabled(enabled);
    cmb_Overlap->setEnabled(enabled);
    for (int k = 0; k < kBands; ++k) {
        E_FFT_Label[k]->setEnabled(enabled);
        E_From[k]->setEnabled(enabled);
        E_To[k]->setEnabled(enabled);
    }
    btn_Reset->setEnabled(enabled);
    C_HPF->setEnabled(enabled);
    C_LPF->setEnabled(enabled);
    C_BSF->setEnabled(enabled);
    C_BSF_W->setEnabled(enabled);
    C_MovAve->setEnabled(enabled);
}

bool TDataConvert_Form::WavletSettingCheck(int windowLength, int overlap)
{
    // The previous run's bands are cleared first, so a refusal below never leaves old limits in
    // the globals.
    for (int k = 0; k < kBands; ++k) {
        G_FreqSetting[k] = {0, 0};
        G_FreqSetIndex[k] = 0;
    }
    // The hop of windowLength - overlap points must be at least one.
    if (overlap >= windowLength) {
        warn("Window周期より大きな値をOverlapに指定できません");
        return false;
    }
    G_FreqSetCount = 0;
    for (int k = 0; k < kBands; ++k) {
        if (!FFT_Check[k]->checked())
            continue;
        const std::string name = E_FFT_Label[k]->text();
        if (name.empty()) {
            warn(std::to_string(k + 1) + "番目の特定周波数範囲の名称が空白です");
            return false;
        }
        // The settings file joins the names with "-": such a name would not come back as typed.
        if (name.find('-') != std::string::npos) {
            warn(std::to_string(k + 1) + "番目の特定周波数範囲の名称に「-」は使用できません");
            return false;
        }
        const std::string message = name + "の設定値が不正です。";
        double from = 0;
        double to = 0;
        try {
            from = StrToFloat(E_From[k]->text());
            to = StrToFloat(E_To[k]->text());
        } catch (...) {
            warn(message);
            return false;
        }
        // "-0" passes the band rule but is stored with its sign, which does not read back.
        if (!FFTSetting_Form->inputNumCheck(from, to) || std::signbit(from) || std::signbit(to)) {
            warn(message);
            return false;
        }
        // A row is recorded before its half-rate check, but if that check fails the whole answer
        // is false.
        G_FreqSetting[k] = {from, to};
        G_FreqSetIndex[G_FreqSetCount] = k;
        G_FreqSetCount += 1;
        // For example, at G_Sample 200 Hz, from must be below 100 and to may be at most 100.
        if (from >= 0.5 * G_Sample || to > 0.5 * G_Sample) {
            warn(message + "サンプリング周波数の1/2以上の値は指定できません。");
            return false;
        }
    }
    // This is reached only when every checked row passed, so a count of zero means no row was
    // ticked.
    if (G_FreqSetCount == 0) {
        warn("特定周波数範囲がひとつも選択されていません");
        return false;
    }
    return true;
}
