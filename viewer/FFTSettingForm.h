#pragma once
// Band settings dialog: window length, overlap and the five frequency bands of the spectrogram.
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
};

extern TFFTSetting_Form* FFTSetting_Form;
