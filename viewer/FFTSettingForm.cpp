#include "viewer/FFTSettingForm.h"

TFFTSetting_Form* FFTSetting_Form = nullptr;

TFFTSetting_Form::TFFTSetting_Form(TObject* Owner) : TForm(Owner)
{
}
