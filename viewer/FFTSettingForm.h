#pragma once
// Band settings dialog: window length, overlap and the five frequency bands of the spectrogram.
#include "platform/ui/Controls.h"

class TFFTSetting_Form : public TForm {
public:
    explicit TFFTSetting_Form(TObject* Owner);
};

extern TFFTSetting_Form* FFTSetting_Form;
