#pragma once
// Conversion window: writes the loaded recording, filtered, as samples or FFT band powers.
#include "platform/ui/Controls.h"

class TDataConvert_Form : public TForm {
public:
    explicit TDataConvert_Form(TObject* Owner);
};

extern TDataConvert_Form* DataConvert_Form;
