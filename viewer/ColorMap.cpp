// Drawing of the colour map: frequency labels, band markers, coloured columns and the colour bar.
#include "viewer/Main.h"

void TMainForm::InitCanvas(int, int, int) {}
void TMainForm::setY_axis(int) {}
void TMainForm::setSpecificfreq(fft_info*) {}
void TMainForm::CalcWaveletColor(int, std::vector<double>&) {}
void TMainForm::setColorBar() {}

TColor TMainForm::ConvDoubletoColor(double)
{
    return clWhite;
}
