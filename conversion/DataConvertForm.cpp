#include "conversion/DataConvertForm.h"

TDataConvert_Form* DataConvert_Form = nullptr;

TDataConvert_Form::TDataConvert_Form(TObject* Owner) : TForm(Owner)
{
    setCaption("データ保存");
}
