/*
 * Builds a settings dialog for the window size, the overlap and five frequency bands, and keeps
 * the current values in the global G_FFTInfo. The create handler first copies the band controls
 * into the global G_WaveEna, G_RangeStart and G_RangeEnd arrays, and every later step reaches the
 * rows only through those arrays. Loading fills G_FFTInfo and the controls from the settings
 * store. Set checks the controls, rebuilds G_FFTInfo from them and writes it back, while Reset
 * only refills the controls. getWaveletSetting copies the result out.
 */
#include "viewer/FFTSettingForm.h"

#include <cstring>

#include "measurement/SettingFile.h"
#include "platform/core/exceptions.h"
#include "platform/core/sysutils.h"
#include "platform/ui/Application.h"

TFFTSetting_Form* FFTSetting_Form = nullptr;
fft_info G_FFTInfo;
// These are set in onCreate and stay null until then, so nothing that reads the band rows may run
// before the create handler.
TCheckBox* G_WaveEna[5] = {};
TEdit* G_RangeStart[5] = {};
TEdit* G_RangeEnd[5] = {};

namespace {

constexpr int kSection = 0;  // the store's "FFT" section
constexpr int kBands = 5;
constexpr int kDefaultWindowPosition = 1;   // "256"
constexpr int kDefaultOverlapPosition = 3;  // "64"

const char* const kBandNames[kBands] = {"delta", "theta", "alpha", "beta", "gamma"};
// The reset values, written with "." here and shown with the user's decimal separator.
const char* const kDefaultRanges[kBands][2] = {
    {"0.5", "4.0"}, {"4.0", "8.0"}, {"8.0", "13.0"}, {"13.0", "30.0"}, {"30.0", "100.0"}};

// The lists take plain decimal digits only; anything else is the platform's conversion error.
int ListNumber(const std::string& text)
{
    // Empty text and any sign, space or other non-digit are rejected before TryStrToInt, so "64"
    // gives 64 while "-1" or "" throws.
    bool digits = !text.empty();
    for (char c : text) digits = digits && c >= '0' && c <= '9';
    int value = 0;
    if (!digits || !TryStrToInt(text, value))
        throw EConvertError("'" + text + "' is not a valid integer value");
    return value;
}

// A fixed text with "." as the user would type it.
std::string LocalDecimal(std::string text)
{
    // With a comma separator, "0.5" becomes "0,5", which TryStrToFloat in btn_SetClick reads back
    // under the same setting.
    for (char& c : text)
        if (c == '.')
            c = DecimalSeparator();
    return text;
}

// A stored position outside the list shows the list's default item instead of an empty text.
void SetListPosition(TComboBox* list, int position, int fallback)
{
    // For example, a stored window position of 9 lies beyond the seven items, so item 1 ("256") is
    // shown instead.
    list->setItemIndex(position >= 0 && position < list->Items()->Count() ? position : fallback);
}

TLabel* BoldLabel(TWinControl* parent, int left, int top, int width, int height, const std::string& caption)
{
    TLabel* l = new TLabel(parent);
    l->setBounds(left, top, width, height);
    l->setFontBold(true);
    l->setCaption(caption);
    return l;
}

TEdit* Edit(TWinControl* parent, int left, int top)
{
    TEdit* e = new TEdit(parent);
    e->setBounds(left, top, 64, 21);
    return e;
}

TCheckBox* Check(TWinControl* parent, int top, const std::string& caption)
{
    TCheckBox* c = new TCheckBox(parent);
    c->setBounds(23, top, 52, 17);
    c->setCaption(caption);
    return c;
}

}  // namespace

TFFTSetting_Form::TFFTSetting_Form(TObject* Owner) : TForm(Owner)
{
    setCaption("");
    setBorderStyle(bsDialog);
    setBorderIcons(biSystemMenu);
    setClientSize(308, 304);
    setPosition(poMainFormCenter);
    setFontName("Tahoma");
    setFontHeight(-11);

    Label1 = BoldLabel(this, 10, 13, 118, 13, "Window Size (Points)");
    cmb_WindowCycle = new TComboBox(this);
    cmb_WindowCycle->setBounds(140, 10, 145, 21);
    cmb_WindowCycle->setItems({"128", "256", "512", "1024", "2048", "4096", "8192"});
    cmb_WindowCycle->setItemIndex(kDefaultWindowPosition);

    Label2 = BoldLabel(this, 10, 48, 118, 13, "Overlap Size (Points)");
    cmb_Overlap = new TComboBox(this);
    cmb_Overlap->setBounds(140, 45, 145, 21);
    cmb_Overlap->setItems({"0", "16", "32", "64", "128", "256", "512", "1024", "2048", "4096"});
    cmb_Overlap->setItemIndex(kDefaultOverlapPosition);

    Label3 = BoldLabel(this, 10, 88, 168, 13, "特定周波数範囲(0Hz - 100Hz)");

    // One row per band: box, start, "Hz - ", end, "Hz".
    struct Row {
        TCheckBox** box;
        TEdit** start;
        TLabel** dash;
        TEdit** end;
        TLabel** unit;
        int top, dashTop, unitTop;
    };
    // Each row holds the addresses of the member fields, so the loop below stores each created
    // control straight into its field.
    const Row rows[kBands] = {
        {&Chk_Delta, &txt_DeltaStart, &Label5, &txt_DeltaEnd, &Label6, 109, 115, 115},
        {&Chk_Theta, &txt_ThetaStart, &Label11, &txt_ThetaEnd, &Label7, 134, 142, 137},
        {&Chk_Alpha, &txt_AlphaStart, &Label12, &txt_AlphaEnd, &Label8, 159, 169, 164},
        {&Chk_Beta, &txt_BetaStart, &Label13, &txt_BetaEnd, &Label9, 184, 196, 191},
        {&Chk_Gamma, &txt_GammaStart, &Label14, &txt_GammaEnd, &Label10, 209, 218, 218},
    };
    for (int k = 0; k < kBands; ++k) {
        const Row& r = rows[k];
        *r.box = Check(this, r.top, kBandNames[k]);
        *r.start = Edit(this, 98, r.top);
        *r.dash = AutoLabel(this, 169, r.dashTop, "Hz - ");
        *r.end = Edit(this, 198, r.top);
        *r.unit = AutoLabel(this, 273, r.unitTop, "Hz");
    }

    btn_Reset = new TButton(this);
    btn_Reset->setBounds(34, 269, 120, 25);
    btn_Reset->setCaption("初期値に戻す");
    btn_Reset->OnClick = [this](TObject* s) { btn_ResetClick(s); };
    btn_Set = new TButton(this);
    btn_Set->setBounds(178, 269, 120, 25);
    btn_Set->setCaption("設定");
    btn_Set->OnClick = [this](TObject* s) { btn_SetClick(s); };

    OnCreate = [this](TObject* s) { onCreate(s); };
    OnShow = [this](TObject* s) { onShow(s); };
}

void TFFTSetting_Form::onCreate(TObject*)
{
    // The order of these arrays matches kBandNames and the band index of G_FFTInfo, so index k
    // means the same band everywhere.
    TCheckBox* const boxes[kBands] = {Chk_Delta, Chk_Theta, Chk_Alpha, Chk_Beta, Chk_Gamma};
    TEdit* const starts[kBands] = {txt_DeltaStart, txt_ThetaStart, txt_AlphaStart, txt_BetaStart, txt_GammaStart};
    TEdit* const ends[kBands] = {txt_DeltaEnd, txt_ThetaEnd, txt_AlphaEnd, txt_BetaEnd, txt_GammaEnd};
    for (int k = 0; k < kBands; ++k) {
        G_WaveEna[k] = boxes[k];
        G_RangeStart[k] = starts[k];
        G_RangeEnd[k] = ends[k];
    }
    // This has to run after the arrays above are filled, because it writes the band rows through
    // them.
    readWaveletSetting();
}

void TFFTSetting_Form::onShow(TObject*) { readWaveletSetting(); }

void TFFTSetting_Form::readWaveletSetting()
{
    // When the band ranges cannot be loaded, the defaults are put into the controls and then
    // saved. The null sender makes btn_SetClick skip its message and keep the form open.
    if (!LoadWaveRanges(kSection, &G_FFTInfo.waveRange[0][0], G_FFTInfo.waveEnable)) {
        btn_ResetClick(nullptr);
        btn_SetClick(nullptr);
        return;
    }
    // The position starts at the default, which is what remains if the load does not write one.
    int position = kDefaultWindowPosition;
    LoadWindowCycle(kSection, &position);
    SetListPosition(cmb_WindowCycle, position, kDefaultWindowPosition);
    // The value comes from the shown item's text, so position 1 gives 256.
    G_FFTInfo.windowCycle = ListNumber(cmb_WindowCycle->text());

    position = kDefaultOverlapPosition;
    LoadOverlap(kSection, &position);
    SetListPosition(cmb_Overlap, position, kDefaultOverlapPosition);
    G_FFTInfo.overlap = ListNumber(cmb_Overlap->text());

    for (int k = 0; k < kBands; ++k) {
        G_RangeStart[k]->setText(FloatToStr(G_FFTInfo.waveRange[k][0]));
        G_RangeEnd[k]->setText(FloatToStr(G_FFTInfo.waveRange[k][1]));
        G_WaveEna[k]->setChecked(G_FFTInfo.waveEnable[k]);
    }
}

void TFFTSetting_Form::btn_ResetClick(TObject*)
{
    // Only the controls change here. G_FFTInfo and the store keep their values until Set is
    // pressed, and every band starts unchecked.
    cmb_WindowCycle->setItemIndex(kDefaultWindowPosition);
    cmb_Overlap->setItemIndex(kDefaultOverlapPosition);
    for (int k = 0; k < kBands; ++k) {
        G_RangeStart[k]->setText(LocalDecimal(kDefaultRanges[k][0]));
        G_RangeEnd[k]->setText(LocalDecimal(kDefaultRanges[k][1]));
        G_WaveEna[k]->setChecked(false);
    }
}

void TFFTSetting_Form::btn_SetClick(TObject* Sender)
{
    if (!inputCheck())
        return;

    // G_FFTInfo is cleared first so that every field comes from the controls rather than from
    // earlier values.
    G_FFTInfo = fft_info{};
    G_FFTInfo.windowCycle = ListNumber(cmb_WindowCycle->text());
    G_FFTInfo.overlap = ListNumber(cmb_Overlap->text());
    for (int k = 0; k < kBands; ++k) {
        if (!TryStrToFloat(G_RangeStart[k]->text(), G_FFTInfo.waveRange[k][0]) ||
            !TryStrToFloat(G_RangeEnd[k]->text(), G_FFTInfo.waveRange[k][1])) {
            Application->MessageBox("設定値が不正です", "Warning", MB_ICONWARNING);
            return;
        }
        G_FFTInfo.waveEnable[k] = G_WaveEna[k]->checked();
    }

    // The store keeps list positions, not sizes, and readWaveletSetting turns them back into sizes
    // through the lists.
    SetWindowCycle(kSection, cmb_WindowCycle->itemIndex());
    SetOverlap(kSection, cmb_Overlap->itemIndex());
    SetWaveRanges(kSection, &G_FFTInfo.waveRange[0][0], G_FFTInfo.waveEnable);

    // A null sender marks the silent save made while loading the defaults.
    if (Sender != nullptr) {
        Application->MessageBox("設定が変更されました", "Info", MB_ICONINFORMATION);
        Close();
    }
}

bool TFFTSetting_Form::inputCheck()
{
    const int window = ListNumber(cmb_WindowCycle->text());
    const int overlap = ListNumber(cmb_Overlap->text());
    // Equal sizes are rejected as well: a window of 128 with an overlap of 128 fails.
    if (window <= overlap) {
        Application->MessageBox("Window Sizeより大きな値をOverlap Sizeに指定できません", "Warning", MB_ICONWARNING);
        return false;
    }
    for (int k = 0; k < kBands; ++k) {
        double start = 0;
        double end = 0;
        // Checking stops at the first band whose text does not parse or whose range fails, and the
        // warning names that band.
        if (!TryStrToFloat(G_RangeStart[k]->text(), start) || !TryStrToFloat(G_RangeEnd[k]->text(), end) ||
            !inputNumCheck(start, end)) {
            Application->MessageBox(std::string(kBandNames[k]) + "の設定値が不正です", "Warning", MB_ICONWARNING);
            return false;
        }
    }
    return true;
}

bool TFFTSetting_Form::inputNumCheck(double start, double end)
{
    // A range passes when it lies within 0 to 100 and its start is below its end. So 0 to 4
    // passes, while 4 to 4, 5 to 3 and 30 to 100.5 fail.
    return start < end && start >= 0 && start < 100 && end > 0 && end <= 100;
}

// Returns a copy of the current global settings, as they were last loaded or set.
void TFFTSetting_Form::getWaveletSetting(fft_info* out) { *out = G_FFTInfo; }
