#pragma once
// Band settings dialog: window length, overlap and the five frequency bands of the spectrogram.
// The applied settings live in G_FFTInfo and in the settings store's "FFT" section (list positions
// for the two lists, numbers for the bands). The spectrogram reads them through getWaveletSetting.
#include <cstdint>

#include "platform/ui/Controls.h"

// The band settings, copied whole. Bands in the order delta, theta, alpha, beta, gamma.
struct fft_info {
    int32_t windowCycle = 0;  // window length in samples (the number shown, not the list position)
    int32_t overlap = 0;      // overlap in samples
    bool waveEnable[5] = {};
    double waveRange[5][2] = {};
};

class TFFTSetting_Form : public TForm {
public:
    explicit TFFTSetting_Form(TObject* Owner);

    TLabel* Label1;
    TComboBox* cmb_WindowCycle;
    TLabel* Label2;
    TComboBox* cmb_Overlap;
    TLabel* Label3;
    TCheckBox* Chk_Delta;
    TEdit* txt_DeltaStart;
    TLabel* Label5;
    TEdit* txt_DeltaEnd;
    TLabel* Label6;
    TCheckBox* Chk_Theta;
    TEdit* txt_ThetaStart;
    TLabel* Label11;
    TEdit* txt_ThetaEnd;
    TLabel* Label7;
    TCheckBox* Chk_Alpha;
    TEdit* txt_AlphaStart;
    TLabel* Label12;
    TEdit* txt_AlphaEnd;
    TLabel* Label8;
    TCheckBox* Chk_Beta;
    TEdit* txt_BetaStart;
    TLabel* Label13;
    TEdit* txt_BetaEnd;
    TLabel* Label9;
    TCheckBox* Chk_Gamma;
    TEdit* txt_GammaStart;
    TLabel* Label14;
    TEdit* txt_GammaEnd;
    TLabel* Label10;
    TButton* btn_Reset;
    TButton* btn_Set;

    // Collects the band controls, then loads the stored settings.
    void onCreate(TObject* Sender);
    // Every showing reloads the stored settings: what was typed but not applied is gone.
    void onShow(TObject* Sender);
    // Loads the store into the controls and G_FFTInfo. With a band key missing (the first start) the
    // defaults are put into the controls, applied and stored without a message. A stored list
    // position beyond its list gives the default position. Raises what the store raises for a stored
    // value it cannot read.
    void readWaveletSetting();
    // The default values into the controls only: 256, 64, the five default bands, all disabled.
    void btn_ResetClick(TObject* Sender);
    // Checks (inputCheck), applies to G_FFTInfo and stores. With a Sender (the button) it confirms
    // and closes the dialog; without one it is silent and the dialog stays as it is.
    void btn_SetClick(TObject* Sender);
    // Checks the controls in order and shows the first failure ("Warning", 48); true when all pass.
    // A list text that is not a plain decimal number raises EConvertError
    // "'<text>' is not a valid integer value".
    bool inputCheck();
    // The band rule: 0 <= start < end, start < 100 and 0 < end <= 100. Shows nothing.
    bool inputNumCheck(double start, double end);
    // Copies the applied settings whole into *out.
    void getWaveletSetting(fft_info* out);
};

extern TFFTSetting_Form* FFTSetting_Form;
// The applied settings; all zero until the dialog is created.
extern fft_info G_FFTInfo;
// The band controls in band order, filled by onCreate.
extern TCheckBox* G_WaveEna[5];
extern TEdit* G_RangeStart[5];
extern TEdit* G_RangeEnd[5];
