// The main window and the confirmation dialog as designed: every control's kind, place, size, caption
// and list items, every text fitting its control, the stacking of the drawing surfaces, the owner of the
// dialog and of message boxes, and the scroll bars of a window narrower than its design.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QRegion>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include "measurement/SettingFile.h"
#include "platform/core/files.h"
#include "platform/core/sysutils.h"
#include "platform/ui/Chart.h"
#include "platform/ui/Image.h"
#include "tests/viewer/TextFit.h"
#include "tests/viewer/ViewerTestSupport.h"
#include "viewer/Canvas.h"
#include "viewer/LoadingForm.h"
#include "viewer/Main.h"

namespace {

using namespace viewer_test;

// The kinds a designed control can have. IsKind turns each into a dynamic_cast test against one
// class of the control library, so an entry's kind is judged by the object's class and not by its
// name.
enum class Kind {
    BitBtn,
    Button,
    RadioGroup,
    ProgressBar,
    Label,
    Panel,
    CheckBox,
    ComboBox,
    Edit,
    RadioButton,
    Chart,
    Image
};

// One control as designed. A width of 0 leaves the size to the control (a label then follows its text);
// parent names the panel it lies on (empty: the window).
struct Designed {
    // Key into the map from ControlsByName. Each entry's name must be there exactly once, or the
    // assertion in ExpectAsDesigned fails.
    std::string name;
    Kind kind;
    // Compared with the control's parent() pointer. Empty means the form under test; otherwise the
    // named panel is looked up in the same map.
    std::string parent;
    // When width is 0, neither width nor height is compared, and a label must then be auto-size.
    // For example, L_MeasureTime is {357, 92, 0, 0}, so only its place is fixed.
    int left, top, width, height;
    std::string text;  // caption, or the text of a list or edit
    // Compared with ItemsOf. It is filled only for lists and radio groups; every other kind must
    // yield an empty vector, which ItemsOf returns for them.
    std::vector<std::string> items;
    // The expected visible() is the negation. In the main design only L_Unit and WaveletCanvas set
    // it to true.
    bool hidden = false;
    // Set only for the charts pushed in MainWindowDesign's loop, so each of them may lie at 96 or
    // at 97.
    int otherLeft = -1;  // a second left edge the design allows
};

// Items of C_VolValue in order. Its designed text "±200uV" is also one of these items, so that
// string can turn up twice among misfits.
const std::vector<std::string> kVoltages = {"±100mV", "±50mV", "±10mV", "±1mV", "±500uV", "±200uV", "±100uV", "±50uV"};
// Items of C_TimeRange. The construct test expects item index 3, which here is the same string as
// the list's designed text.
const std::vector<std::string> kTimes = {"5秒",  "10秒", "15秒",  "30秒",  "1分",   "5分",   "10分",
                                         "15分", "30分", "1時間", "2時間", "3時間", "4時間", "8時間"};

// Builds the expected main window from a fixed table and then appends 8 radio buttons and 8
// charts. ExpectAsDesigned's final size check therefore compares the form's control count with the
// table's entries plus 16.
std::vector<Designed> MainWindowDesign()
{
    // Entries initialise Designed in field order. hidden and otherLeft keep their defaults (false,
    // -1) unless an entry gives them.
    std::vector<Designed> d = {
        {"B_FileSelect", Kind::BitBtn, "", 1, 8, 89, 30, "ファイル選択", {}},
        {"B_WaveletSetting", Kind::BitBtn, "", 1, 38, 89, 30, "Wavelet設定", {}},
        {"B_DataConvert", Kind::Button, "", 1, 69, 89, 30, "データ保存", {}},
        {"RG_DispSelect", Kind::RadioGroup, "", 94, 8, 170, 37, "表示選択", {"波形", "Wavelet"}},
        {"RG_TimeDispSelect", Kind::RadioGroup, "", 96, 44, 170, 37, "時刻表示", {"経過時間", "絶対時間"}},
        {"ProgressBar1", Kind::ProgressBar, "", 94, 87, 170, 17, "", {}},
        {"L_CH", Kind::Label, "", 273, 8, 38, 13, "表示CH", {}},
        {"P_Zorv1_CH", Kind::Panel, "", 272, 27, 225, 52, "", {}},
        {"C_CH1", Kind::CheckBox, "P_Zorv1_CH", 2, 5, 50, 17, "CH1", {}},
        {"C_CH2", Kind::CheckBox, "P_Zorv1_CH", 60, 5, 50, 17, "CH2", {}},
        {"C_CH3", Kind::CheckBox, "P_Zorv1_CH", 119, 5, 50, 17, "CH3", {}},
        {"C_CH4", Kind::CheckBox, "P_Zorv1_CH", 178, 5, 50, 17, "CH4", {}},
        {"C_CH5", Kind::CheckBox, "P_Zorv1_CH", 2, 29, 50, 17, "CH5", {}},
        {"C_CH6", Kind::CheckBox, "P_Zorv1_CH", 60, 29, 50, 17, "CH6", {}},
        {"C_CH7", Kind::CheckBox, "P_Zorv1_CH", 119, 29, 50, 17, "CH7", {}},
        {"C_CH8", Kind::CheckBox, "P_Zorv1_CH", 178, 29, 50, 17, "CH8", {}},
        {"P_Zorv2_CH", Kind::Panel, "", 273, 27, 200, 32, "", {}},
        {"C_ChZ", Kind::CheckBox, "P_Zorv2_CH", 14, 9, 50, 17, "ChZ", {}},
        {"C_ChR", Kind::CheckBox, "P_Zorv2_CH", 77, 9, 50, 17, "ChR", {}},
        {"C_ChL", Kind::CheckBox, "P_Zorv2_CH", 140, 9, 50, 17, "ChL", {}},
        {"L_VolValue", Kind::Label, "", 504, 8, 52, 21, "電圧範囲", {}},
        {"C_VolValue", Kind::ComboBox, "", 557, 8, 60, 21, "±200uV", kVoltages},
        {"L_TimeRange", Kind::Label, "", 504, 36, 52, 21, "時間範囲", {}},
        {"C_TimeRange", Kind::ComboBox, "", 556, 36, 60, 21, "30秒", kTimes},
        {"chk_Rev", Kind::CheckBox, "", 505, 63, 97, 17, "波形反転", {}},
        {"Label1", Kind::Label, "", 272, 90, 83, 21, "測定開始時刻", {}},
        {"L_MeasureTime", Kind::Label, "", 357, 92, 0, 0, "", {}},
        {"Label4", Kind::Label, "", 504, 90, 90, 21, "サンプリングレート", {}},
        {"L_SampleRate", Kind::Label, "", 600, 90, 0, 0, "", {}},
        {"CK_IIR", Kind::CheckBox, "", 633, 8, 11, 17, "", {}},
        {"L_HPF", Kind::Label, "", 650, 8, 35, 21, "HPF", {}},
        {"L_LPF", Kind::Label, "", 650, 36, 35, 21, "LPF", {}},
        {"C_HPF",
         Kind::ComboBox,
         "",
         686,
         8,
         60,
         21,
         "",
         {"NONE", "12.5Hz", "7.5Hz", "3.5Hz", "1.5Hz", "0.5Hz", "0.1Hz"}},
        {"C_LPF",
         Kind::ComboBox,
         "",
         686,
         36,
         60,
         21,
         "",
         {"NONE", "100Hz", "50Hz", "40Hz", "30Hz", "13Hz", "8Hz", "4Hz", "0.5Hz"}},
        {"Label9", Kind::Label, "", 650, 63, 35, 21, "BSF", {}},
        {"C_BSF", Kind::ComboBox, "", 686, 63, 60, 21, "", {"NONE", "50Hz", "60Hz"}},
        {"C_BSF_W", Kind::ComboBox, "", 752, 63, 42, 21, "", {"1", "3", "5"}},
        {"Label10", Kind::Label, "", 650, 90, 52, 21, "移動平均", {}},
        {"C_MovAve", Kind::ComboBox, "", 701, 90, 60, 21, "", {"NONE", "2", "4", "6", "8", "10"}},
        {"L_CapHz", Kind::Label, "", 806, 8, 42, 21, "周波数", {}},
        {"E_Hz_Start", Kind::Edit, "", 846, 9, 38, 21, "0", {}},
        {"Label6", Kind::Label, "", 890, 13, 0, 0, "Hz - ", {}},
        {"E_Hz_End", Kind::Edit, "", 913, 8, 38, 21, "100", {}},
        {"Label7", Kind::Label, "", 957, 13, 0, 0, "Hz", {}},
        {"L_CapPower", Kind::Label, "", 808, 36, 40, 21, "PSD", {}},
        {"L_PowerMin", Kind::Label, "", 849, 36, 0, 0, "", {}},
        {"Label3", Kind::Label, "", 894, 34, 0, 0, "-", {}},
        {"L_PowerMax", Kind::Label, "", 907, 35, 0, 0, "", {}},
        {"L_Unit", Kind::Label, "", 979, 36, 0, 0, "uV^2/Hz", {}, true},
        {"E_Power_Start", Kind::Edit, "", 846, 58, 0, 0, "0", {}},
        {"Label5", Kind::Label, "", 890, 58, 0, 0, "-", {}},
        {"E_Power_End", Kind::Edit, "", 902, 58, 0, 0, "1000", {}},
        {"btn_FftUpdate", Kind::Button, "", 1022, 8, 39, 65, "更新", {}},
        {"btn_Back", Kind::BitBtn, "", 832, 85, 42, 25, "←", {}},
        {"L_Present", Kind::Edit, "", 891, 87, 40, 21, "0", {}},
        {"Label2", Kind::Label, "", 950, 87, 0, 0, "/", {}},
        {"L_All", Kind::Label, "", 988, 90, 0, 0, "0", {}},
        {"btn_Next", Kind::BitBtn, "", 1022, 83, 42, 25, "→", {}},
        {"ChartAnno", Kind::Chart, "", 97, 788, 1200, 50, "", {}},
        {"L_Anno", Kind::Label, "", 5, 796, 90, 23, "Annotation", {}},
        {"WaveletCanvas", Kind::Image, "", 97, 118, 113, 37, "", {}, true},
        {"ColorBar", Kind::Image, "", 1, 114, 65, 408, "", {}},
    };
    // Tops of R_CH1..R_CH8 in order. The steps between them are uneven (80, 80, 72, 88, 80, 72,
    // 88), so they are listed rather than computed.
    const int radioTops[8] = {146, 226, 306, 378, 466, 546, 618, 706};
    // Tops of Chart1..Chart8. The steps are mostly 80, with 84 at the start and 77 between the
    // sixth and seventh.
    const int chartTops[8] = {114, 198, 278, 358, 438, 518, 595, 675};
    // k counts from 0 while names count from 1. For example, k = 0 gives R_CH1 at top 146 and
    // Chart1 at top 114.
    for (int k = 0; k < 8; ++k) {
        const std::string n = std::to_string(k + 1);
        d.push_back({"R_CH" + n, Kind::RadioButton, "", 1, radioTops[k], 0, 0, "CH" + n, {}});
        // Charts are 1200 x 80 at left 96, with 97 accepted through otherLeft. Radio buttons get
        // width 0, so their size is not compared.
        d.push_back({"Chart" + n, Kind::Chart, "", 96, chartTops[k], 1200, 80, "", {}, false, 97});
    }
    // The returned order is table first, then radio button and chart pairs. No check depends on
    // that order, since each entry is looked up by name.
    return d;
}

// clang-format off
#define NAMED(control) {#control, f.control}
// clang-format on

std::map<std::string, TControl*> ControlsByName(TMainForm& f)
{
    // NAMED pairs each member's own name, as a string, with the pointer f holds. A design name is
    // thereby tied to the member of the same spelling, and a member left out here makes that
    // entry's count assertion fail.
    return {
        NAMED(B_FileSelect),
        NAMED(B_WaveletSetting),
        NAMED(B_DataConvert),
        NAMED(RG_DispSelect),
        NAMED(RG_TimeDispSelect),
        NAMED(ProgressBar1),
        NAMED(L_CH),
        NAMED(P_Zorv1_CH),
        NAMED(C_CH1),
        NAMED(C_CH2),
        NAMED(C_CH3),
        NAMED(C_CH4),
        NAMED(C_CH5),
        NAMED(C_CH6),
        NAMED(C_CH7),
        NAMED(C_CH8),
        NAMED(P_Zorv2_CH),
        NAMED(C_ChZ),
        NAMED(C_ChR),
        NAMED(C_ChL),
        NAMED(L_VolValue),
        NAMED(C_VolValue),
        NAMED(L_TimeRange),
        NAMED(C_TimeRange),
        NAMED(chk_Rev),
        NAMED(Label1),
        NAMED(L_MeasureTime),
        NAMED(Label4),
        NAMED(L_SampleRate),
        NAMED(CK_IIR),
        NAMED(L_HPF),
        NAMED(L_LPF),
        NAMED(C_HPF),
        NAMED(C_LPF),
        NAMED(Label9),
        NAMED(C_BSF),
        NAMED(C_BSF_W),
        NAMED(Label10),
        NAMED(C_MovAve),
        NAMED(L_CapHz),
        NAMED(E_Hz_Start),
        NAMED(Label6),
        NAMED(E_Hz_End),
        NAMED(Label7),
        NAMED(L_CapPower),
        NAMED(L_PowerMin),
        NAMED(Label3),
        NAMED(L_PowerMax),
        NAMED(L_Unit),
        NAMED(E_Power_Start),
        NAMED(Label5),
        NAMED(E_Power_End),
        NAMED(btn_FftUpdate),
        NAMED(btn_Back),
        NAMED(L_Present),
        NAMED(Label2),
        NAMED(L_All),
        NAMED(btn_Next),
        NAMED(R_CH1),
        NAMED(R_CH2),
        NAMED(R_CH3),
        NAMED(R_CH4),
        NAMED(R_CH5),
        NAMED(R_CH6),
        NAMED(R_CH7),
        NAMED(R_CH8),
        NAMED(Chart1),
        NAMED(Chart2),
        NAMED(Chart3),
        NAMED(Chart4),
        NAMED(Chart5),
        NAMED(Chart6),
        NAMED(Chart7),
        NAMED(Chart8),
        NAMED(ChartAnno),
        NAMED(L_Anno),
        NAMED(WaveletCanvas),
        NAMED(ColorBar)};
}

#undef NAMED

// The switch covers every enumerator, so the final false is reached only for a value outside the
// enumeration.
bool IsKind(TControl* c, Kind kind)
{
    switch (kind) {
    case Kind::BitBtn: return dynamic_cast<TBitBtn*>(c) != nullptr;
    // A control that is a TBitBtn never counts as Button, so a bit button designed as Button fails
    // and the reverse is caught by the BitBtn case.
    case Kind::Button: return dynamic_cast<TButton*>(c) != nullptr && dynamic_cast<TBitBtn*>(c) == nullptr;
    case Kind::RadioGroup: return dynamic_cast<TRadioGroup*>(c) != nullptr;
    case Kind::ProgressBar: return dynamic_cast<TProgressBar*>(c) != nullptr;
    case Kind::Label: return dynamic_cast<TLabel*>(c) != nullptr;
    case Kind::Panel: return dynamic_cast<TPanel*>(c) != nullptr;
    case Kind::CheckBox: return dynamic_cast<TCheckBox*>(c) != nullptr;
    case Kind::ComboBox: return dynamic_cast<TComboBox*>(c) != nullptr;
    case Kind::Edit: return dynamic_cast<TEdit*>(c) != nullptr;
    case Kind::RadioButton: return dynamic_cast<TRadioButton*>(c) != nullptr;
    case Kind::Chart: return dynamic_cast<TChart*>(c) != nullptr;
    case Kind::Image: return dynamic_cast<TImage*>(c) != nullptr;
    }
    return false;
}

// Returns the text a design entry compares. The first matching cast decides, so the order of these
// tests matters for a control matching more than one class.
std::string TextOf(TControl* c)
{
    if (auto* l = dynamic_cast<TLabel*>(c))
        return l->caption();
    if (auto* b = dynamic_cast<TButtonControl*>(c))
        return b->caption();
    if (auto* g = dynamic_cast<TRadioGroup*>(c))
        return g->caption();
    // For a list this is its current text, not an item. C_HPF, for instance, is designed with an
    // empty text although its first item is "NONE".
    if (auto* x = dynamic_cast<TComboBox*>(c))
        return x->text();
    if (auto* e = dynamic_cast<TEdit*>(c))
        return e->text();
    if (auto* p = dynamic_cast<TPanel*>(c))
        return p->caption();
    // Charts, images and progress bars reach this, which matches their empty design text.
    return "";
}

// Lists and radio groups give their items; every other control gives an empty vector.
std::vector<std::string> ItemsOf(TControl* c)
{
    if (auto* x = dynamic_cast<TComboBox*>(c))
        return x->items();
    if (auto* g = dynamic_cast<TRadioGroup*>(c))
        return g->items();
    return {};
}

// Every control below parent, at any depth.
void CollectControls(TWinControl* parent, std::vector<TControl*>& out)
{
    // Depth first, each control before its own children. Checks on panels are counted alongside
    // those on the window.
    for (int i = 0; i < parent->ControlCount(); ++i) {
        out.push_back(parent->Controls(i));
        if (auto* holder = dynamic_cast<TWinControl*>(parent->Controls(i)))
            CollectControls(holder, out);
    }
}

// First checks every design entry against its control, then that the form holds nothing more. Each
// collected control must appear in byName, and the collected count must equal the design's size.
void ExpectAsDesigned(TForm& form, const std::vector<Designed>& design, const std::map<std::string, TControl*>& byName)
{
    for (const Designed& d : design) {
        // Puts the entry's name into every failure message of this iteration.
        SCOPED_TRACE(d.name);
        // On failure ASSERT_EQ returns from the whole function, so byName.at below never runs for
        // a missing name. The remaining entries and the extra-control check are then skipped too.
        ASSERT_EQ(byName.count(d.name), 1u);
        TControl* c = byName.at(d.name);
        EXPECT_TRUE(IsKind(c, d.kind));
        // byName.at(d.parent) throws if the parent's name is missing from the map.
        EXPECT_EQ(c->parent(), d.parent.empty() ? static_cast<TWinControl*>(&form) : byName.at(d.parent));
        if (d.otherLeft < 0) {
            EXPECT_EQ(c->left(), d.left);
        } else {
            // The actual left is streamed into the message so a failure shows which value was
            // found.
            EXPECT_TRUE(c->left() == d.left || c->left() == d.otherLeft) << c->left();
        }
        EXPECT_EQ(c->top(), d.top);
        // Size is compared only for entries with a fixed size; width 0 means the control sizes
        // itself.
        if (d.width > 0) {
            EXPECT_EQ(c->width(), d.width);
            EXPECT_EQ(c->height(), d.height);
        }
        if (auto* label = dynamic_cast<TLabel*>(c)) {
            // A label is auto-size exactly when its design leaves the size open (width 0).
            EXPECT_EQ(label->autoSize(), d.width == 0);
        }
        EXPECT_EQ(TextOf(c), d.text);
        EXPECT_EQ(ItemsOf(c), d.items);
        // Checked on the constructed form; the design's hidden flag is the only source of expected
        // invisibility.
        EXPECT_EQ(c->visible(), !d.hidden);
        EXPECT_EQ(c->fontName(), "Tahoma");
    }
    // Nothing on the window beyond the design.
    std::vector<TControl*> all;
    CollectControls(&form, all);
    // Inverts byName so each collected control pointer can be matched back to a design name.
    std::map<TControl*, std::string> names;
    for (const auto& [name, c] : byName) names[c] = name;
    for (TControl* c : all)
        EXPECT_EQ(names.count(c), 1u) << "a control not in the design at " << c->left() << "," << c->top();
    // The count includes the check boxes on both panels, since CollectControls descends into them.
    // Eleven controls that sit on panels in the main design are counted here.
    EXPECT_EQ(all.size(), design.size());
}

// Each test gets a fresh temporary folder as its settings store. Forms are held in unique_ptrs so
// TearDown decides the order in which they go.
class WindowLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object must exist before any form is constructed.
        EnsureApplication();
        UseSettingsFolder(temp.folder());
    }

    void TearDown() override
    {
        // Clears the modal responder, whose lambda in the owner test captures that test's locals
        // by reference. It restores the previous main form and nulls the global pointers before
        // destroying the objects they point at.
        Application->SetModalResponder(nullptr);
        Application->setMainForm(oldMain);
        Loading_Form = nullptr;
        dialog.reset();
        MainForm = nullptr;
        form.reset();
        // Runs last, after the forms that may still write settings are gone.
        ForgetSettings();
    }

    // The main window as its constructor builds it (the form resource), before its create handler.
    TMainForm& construct()
    {
        // The global MainForm is set right away because code run by the form may reach it through
        // that global.
        form = std::make_unique<TMainForm>(Application);
        MainForm = form.get();
        return *form;
    }

    // The main window after its start-up, shown at its designed size as the application's main form.
    TMainForm& startAndShow()
    {
        // DoCreate runs the create handler that construct() alone leaves out. Normal state is set
        // before the client size. processEvents lets showing and layout happen before a test reads
        // widget geometry.
        construct().DoCreate();
        form->setWindowState(wsNormal);
        form->setClientSize(1300, 845);
        // Saved so TearDown can put the application's main form back.
        oldMain = Application->MainForm();
        Application->setMainForm(form.get());
        form->Show();
        QApplication::processEvents();
        return *form;
    }

    TLoading_Form& confirmation()
    {
        // Loading_Form mirrors the dialog the same way MainForm mirrors the window.
        dialog = std::make_unique<TLoading_Form>(Application);
        Loading_Form = dialog.get();
        return *dialog;
    }

    TempFolder temp;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TLoading_Form> dialog;
    TForm* oldMain = nullptr;
};

// Checks the window straight after construction, before its create handler, so it shows the form
// as designed and not as start-up changes it.
TEST_F(WindowLayoutTest, EveryControlOfTheMainWindowIsWhereAndWhatItWasDesigned)
{
    TMainForm& f = construct();
    EXPECT_EQ(f.caption(), "Kelmira");
    EXPECT_EQ(f.clientWidth(), 1300);
    EXPECT_EQ(f.clientHeight(), 845);
    EXPECT_EQ(f.fontHeight(), -11);
    ExpectAsDesigned(f, MainWindowDesign(), ControlsByName(f));

    EXPECT_EQ(f.L_Anno->fontHeight(), -19);
    EXPECT_EQ(f.RG_DispSelect->columns(), 2);
    EXPECT_EQ(f.RG_DispSelect->itemIndex(), 0);
    EXPECT_EQ(f.RG_TimeDispSelect->columns(), 2);
    EXPECT_EQ(f.RG_TimeDispSelect->itemIndex(), 0);
    EXPECT_EQ(f.C_TimeRange->itemIndex(), 3);
    EXPECT_EQ(f.ProgressBar1->position(), 0);
    // The captions of these labels are streamed so a failure names the label.
    for (TLabel* sky : {f.L_VolValue, f.L_TimeRange, f.L_HPF, f.L_LPF, f.Label9, f.Label10, f.Label4, f.Label1})
        EXPECT_EQ(sky->color(), clSkyBlue) << sky->caption();
    for (TLabel* green : {f.L_CapHz, f.L_CapPower}) EXPECT_EQ(green->color(), clMoneyGreen) << green->caption();
    // The model-2 panel lies under the model-1 panel.
    const auto& order = f.clientWidget()->children();
    EXPECT_LT(order.indexOf(f.P_Zorv2_CH->widget()), order.indexOf(f.P_Zorv1_CH->widget()));
}

// onShow is called directly because the dialog is not shown in this test.
TEST_F(WindowLayoutTest, EveryControlOfTheConfirmationDialogIsWhereAndWhatItWasDesigned)
{
    TLoading_Form& d = confirmation();
    d.onShow(&d);
    EXPECT_EQ(d.caption(), "確認事項");
    EXPECT_EQ(d.clientWidth(), 325);
    EXPECT_EQ(d.clientHeight(), 133);
    EXPECT_EQ(d.borderIcons(), 0);
    EXPECT_EQ(d.position(), poScreenCenter);
    EXPECT_EQ(d.fontHeight(), -11);
    const std::vector<Designed> design = {
        {"L_Message",
         Kind::Label,
         "",
         40,
         32,
         0,
         0,
         "データサイズが大きい為処理に時間がかかります。\nよろしいですか？",
         {}},
        {"btn_OK", Kind::Button, "", 64, 96, 75, 25, "OK", {}},
        {"btn_Cancel", Kind::Button, "", 200, 96, 75, 25, "Cancel", {}},
    };
    ExpectAsDesigned(d, design, {{"L_Message", d.L_Message}, {"btn_OK", d.btn_OK}, {"btn_Cancel", d.btn_Cancel}});
    // Sized to its text: two lines, as wide as the longer.
    TLabel oneLine(&d);
    oneLine.setCaption("データサイズが大きい為処理に時間がかかります。");
    EXPECT_EQ(d.L_Message->width(), oneLine.width());
    EXPECT_GE(d.L_Message->height(), 2 * oneLine.height() - 2);
}

// The main window is checked right after construction, without start-up; the dialog after its show
// handler has run.
TEST_F(WindowLayoutTest, EveryCaptionTextAndListItemFitsItsControlAtTheDesignedSize)
{
    TMainForm& f = construct();
    const std::vector<Misfit> inMain = TextsThatDoNotFit(f);
    EXPECT_TRUE(inMain.empty()) << Describe(inMain);

    TLoading_Form& d = confirmation();
    d.onShow(&d);
    const std::vector<Misfit> inDialog = TextsThatDoNotFit(d);
    EXPECT_TRUE(inDialog.empty()) << Describe(inDialog);
}

// Needs a shown window, since a list's line edit takes its field only when laid out. A text that
// fits looks the same with the cursor at either end, while one that does not fit is drawn shifted
// when the cursor is at the end.
TEST_F(WindowLayoutTest, EveryListShowsEachOfItsItemsFromTheFirstCharacter)
{
    TMainForm& f = startAndShow();
    for (TComboBox* list : {f.C_VolValue, f.C_TimeRange, f.C_HPF, f.C_LPF, f.C_BSF, f.C_BSF_W, f.C_MovAve}) {
        auto* edit = static_cast<QComboBox*>(list->widget())->lineEdit();
        for (int i = 0; i < list->Items()->Count(); ++i) {
            SCOPED_TRACE(list->Items()->Strings(i));
            list->setItemIndex(i);
            // A text that does not fit is shifted to keep the cursor at its end in view.
            edit->setCursorPosition(edit->text().size());
            const QImage atEnd = edit->grab().toImage();
            edit->setCursorPosition(0);
            EXPECT_TRUE(edit->grab().toImage() == atEnd);
        }
    }
}

// Each change is meant to yield the listed misfits. Width 50 makes "±100mV" and "±200uV" (item and
// text) too wide. L_VolValue and chk_Rev become too narrow. The button at left 1000 spans rows 8
// to 73, which holds the hidden auto-size L_Unit at 979 to 21 pixels. L_Anno at height 15 fails
// the height check. Other misfits are not examined.
TEST_F(WindowLayoutTest, TheTextCheckFindsWhatDoesNotFit)
{
    TMainForm& f = construct();
    // Controls made too small, and a label that runs into the button on its right.
    f.C_VolValue->setWidth(50);
    f.L_VolValue->setWidth(30);
    f.chk_Rev->setWidth(40);
    f.btn_FftUpdate->setLeft(1000);
    f.L_Anno->setHeight(15);
    const std::vector<Misfit> found = TextsThatDoNotFit(f);
    std::map<std::string, int> texts;
    for (const Misfit& m : found) ++texts[m.text];
    const std::map<std::string, int> expected = {
        {"±100mV", 1},  {"電圧範囲", 1},   {"波形反転", 1},
        {"uV^2/Hz", 1}, {"Annotation", 1}, {"±200uV", 2},  // an item, and the list's text
    };
    for (const auto& [text, count] : expected) EXPECT_EQ(texts[text], count) << text << "\n" << Describe(found);
}

TEST_F(WindowLayoutTest, DrawingSurfacesLieBeneathTheChartsAndRadioButtons)
{
    TMainForm& f = construct();
    // Sets the designed client size on a window that is never shown.
    f.setClientSize(1300, 845);
    // A hidden window gets its resize, which gives the images new bitmaps, when first drawn.
    f.clientWidget()->grab();
    // Both images shown and painted black over the places of Chart1 and of the radio buttons.
    f.WaveletCanvas->setVisible(true);
    f.ColorBar->setVisible(true);
    ClearFrame(f.WaveletCanvas, clBlack);
    ClearFrame(f.ColorBar, clBlack);
    // Where an image and a windowed control share pixels, the window shows the control as it draws itself.
    // The shared pixels follow the images' current geometry, which the resize handler sets.
    struct Overlap {
        TControl* control;
        TImage* image;
    };
    // Each pair is a windowed control and the image it may overlap. ColorBar spans tops 114 to
    // 522, past all eight radio buttons.
    const Overlap overlaps[] = {
        {f.Chart1, f.WaveletCanvas}, {f.R_CH1, f.ColorBar}, {f.R_CH2, f.ColorBar},
        {f.R_CH3, f.ColorBar},       {f.R_CH4, f.ColorBar}, {f.R_CH5, f.ColorBar},
        {f.R_CH6, f.ColorBar},       {f.R_CH7, f.ColorBar}, {f.R_CH8, f.ColorBar},
    };
    int compared = 0;
    for (const Overlap& o : overlaps) {
        SCOPED_TRACE(TextOf(o.control));
        // Both rectangles are in the client widget's coordinates, so their intersection is the
        // shared area.
        const QRect own(o.control->left(), o.control->top(), o.control->width(), o.control->height());
        const QRect image(o.image->left(), o.image->top(), o.image->width(), o.image->height());
        const QRect area = own.intersected(image);
        // Pairs that do not overlap under the current geometry are skipped and not counted.
        if (area.isEmpty())
            continue;
        ++compared;
        const QImage shown = f.clientWidget()->grab(area).toImage();
        // The same area moved into the control's own coordinates, so both grabs cover the same
        // pixels.
        const QImage alone = o.control->widget()->grab(area.translated(-own.topLeft())).toImage();
        ASSERT_EQ(shown.size(), alone.size());
        int differing = 0;
        for (int y = 0; y < alone.height(); ++y)
            for (int x = 0; x < alone.width(); ++x) differing += shown.pixel(x, y) != alone.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
    // The chart and at least the first radio buttons do share pixels with an image.
    EXPECT_GE(compared, 3);
    // Between the radio buttons the colour bar shows.
    const QImage window = f.clientWidget()->grab().toImage();
    const QRect bar(f.ColorBar->left(), f.ColorBar->top(), f.ColorBar->width(), f.ColorBar->height());
    // The colour bar's area minus every listed control's rectangle leaves the gaps between the
    // radio buttons.
    QRegion free(bar);
    for (const Overlap& o : overlaps)
        free -= QRect(o.control->left(), o.control->top(), o.control->width(), o.control->height());
    ASSERT_FALSE(free.isEmpty());
    // The centre of the region's first rectangle lies in a gap, where the bar cleared to black
    // must show.
    const QPoint inside = free.begin()->center();
    EXPECT_EQ(QColor(window.pixel(inside)), QColor(Qt::black));

    // No windowed control covers a chart: each shows whole.
    for (TChart* chart :
         {f.Chart1, f.Chart2, f.Chart3, f.Chart4, f.Chart5, f.Chart6, f.Chart7, f.Chart8, f.ChartAnno}) {
        // Each chart's place in the window must equal the chart drawn on its own, so nothing draws
        // over any part of it.
        const QRect place(chart->left(), chart->top(), chart->width(), chart->height());
        EXPECT_TRUE(f.clientWidget()->grab(place).toImage() == chart->widget()->grab().toImage()) << chart->top();
    }
}

TEST_F(WindowLayoutTest, TheConfirmationDialogAndMessageBoxesBelongToTheMainWindow)
{
    TMainForm& f = startAndShow();
    // The main window is activated so the dialog and the box have an active window to attach to.
    f.widget()->activateWindow();
    QApplication::processEvents();
    TLoading_Form& d = confirmation();

    QWindow* owner = nullptr;
    // Stands in for the modal loop: it records the dialog's transient parent, clicks OK and
    // returns mrOk.
    Application->SetModalResponder([&](TForm& shown) {
        owner = shown.widget()->windowHandle()->transientParent();
        static_cast<TLoading_Form&>(shown).btn_OK->Click();
        return mrOk;
    });
    d.ShowModal();
    EXPECT_EQ(owner, f.widget()->windowHandle());
    // The flag is read after the OK click made by the responder.
    EXPECT_TRUE(d.getBtnFlag());

    // The conversion button without a log shows a message box over the main window.
    QWidget* parent = nullptr;
    QString text;
    // A zero-delay timer fires once the message box's own event loop runs, since
    // B_DataConvertClick does not return while the box is open. It reads the box and closes it
    // with OK.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        parent = box->parentWidget();
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    // With no file selected, the click shows the box that the timer then reads.
    f.B_DataConvertClick(f.B_DataConvert);
    EXPECT_EQ(text, QString::fromUtf8("先に対象のファイルを選択してください"));
    EXPECT_EQ(parent, f.widget());
}

// The shown window is set to 1300 client width, then made 1000 pixels wide and 1000 tall. Only the
// horizontal bar may appear, and the content's height must follow the viewport.
TEST_F(WindowLayoutTest, AMainWindowNarrowerThanItsDesignScrollsOnlySideways)
{
    TMainForm& f = startAndShow();
    auto* scroll = f.widget()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    f.widget()->resize(1000, 1000);
    QApplication::processEvents();
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    EXPECT_EQ(f.clientWidget()->height(), scroll->viewport()->height());
}

// Pictures of the confirmation dialog and of the main window at its designed size, beside the test
// program, to look at.
TEST_F(WindowLayoutTest, WritesPicturesOfTheConfirmationDialogAndTheSpectrogramControls)
{
    // The dialog's picture is taken after its show handler, without showing it.
    TLoading_Form& d = confirmation();
    d.onShow(&d);
    const std::string dialogPng = ProgramFolder() + "confirmation_dialog.png";
    ASSERT_TRUE(d.SaveToPng(dialogPng));
    EXPECT_GT(FileSize(dialogPng), 0);

    TMainForm& f = construct();
    f.setClientSize(1300, 845);
    // Called with true before the picture is saved, so the picture includes what that call sets
    // up.
    f.dispWavletMenu(true);
    const std::string mainPng = ProgramFolder() + "main_window_design.png";
    ASSERT_TRUE(f.SaveToPng(mainPng));
    EXPECT_GT(FileSize(mainPng), 0);
}

}  // namespace
