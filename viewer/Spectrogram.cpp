// The spectrogram view: switching between the displays, the frames of the chosen channel, one page drawn.
#include "viewer/Main.h"

void TMainForm::B_WaveletSettingClick(TObject*) {}
void TMainForm::RG_DispSelectClick(TObject*) {}
void TMainForm::btn_FftUpdateClick(TObject*) {}
void TMainForm::changeChart(int) {}

bool TMainForm::execFFT()
{
    return false;
}

void TMainForm::chgFftDisp() {}
