/*
 * Builds the confirmation dialog asked before slow work on a large log and keeps its answer in the
 * global G_Flag. OK sets it true and Cancel sets it false, and each then closes the dialog, so a
 * caller reads getBtnFlag() after ShowModal returns.
 */
#include "viewer/LoadingForm.h"

TLoading_Form* Loading_Form = nullptr;
bool G_Flag = false;

TLoading_Form::TLoading_Form(TObject* Owner) : TForm(Owner)
{
    setCaption("確認事項");
    setBorderIcons(false);
    setClientWidth(325);
    setClientHeight(133);
    setPosition(poScreenCenter);
    setFontName("Tahoma");
    setFontHeight(-11);

    L_Message = new TLabel(this);
    L_Message->setLeft(40);
    L_Message->setTop(32);
    L_Message->setAutoSize(true);

    btn_OK = new TButton(this);
    btn_OK->setBounds(64, 96, 75, 25);
    btn_OK->setCaption("OK");
    btn_OK->OnClick = [this](TObject* s) { btn_OKClick(s); };

    btn_Cancel = new TButton(this);
    btn_Cancel->setBounds(200, 96, 75, 25);
    btn_Cancel->setCaption("Cancel");
    btn_Cancel->OnClick = [this](TObject* s) { btn_CancelClick(s); };

    OnShow = [this](TObject* s) { onShow(s); };
}

void TLoading_Form::onShow(TObject*)
{
    const std::string question = "データサイズが大きい為処理に時間がかかります。\nよろしいですか？";
    L_Message->setCaption(question);
}

void TLoading_Form::btn_OKClick(TObject*)
{
    G_Flag = true;
    Close();
}

// G_Flag changes only in these two handlers, so a dialog closed any other way leaves the previous
// answer in place.
void TLoading_Form::btn_CancelClick(TObject*)
{
    G_Flag = false;
    Close();
}

bool TLoading_Form::getBtnFlag() { return G_Flag; }
