#pragma once
// Confirmation asked before slow work on a large log. Callers show the dialog modally and then read the
// answer with getBtnFlag(); the modal result is not used.
#include "platform/ui/Controls.h"

class TLoading_Form : public TForm {
public:
    explicit TLoading_Form(TObject* Owner);

    TLabel* L_Message;
    TButton* btn_OK;
    TButton* btn_Cancel;

    void onShow(TObject* Sender);
    void btn_OKClick(TObject* Sender);
    void btn_CancelClick(TObject* Sender);
    // The last answer: true for OK; kept between showings, false until the first answer.
    bool getBtnFlag();
};

extern TLoading_Form* Loading_Form;
extern bool G_Flag;
