// How windows and controls lie over one another: the stacking of non-windowed controls, the owner of
// modal windows and message boxes, and the scroll bars of a form smaller than its design.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Image.h"
#include "tests/platform_ui/ui_test_app.h"

namespace {

// Position in the parent's stacking order: 0 is the bottom.
int stackIndex(const TControl* c)
{
    return static_cast<int>(c->widget()->parentWidget()->children().indexOf(c->widget()));
}

// One control of a kind given by a letter: L label, I image, S speed button (drawn on their parent);
// B button, P panel, E edit, R radio button, C check box (windows of their own).
struct Placed {
    TControl* control;
    bool drawnOnParent;
};

Placed makeControl(char kind, TWinControl* parent)
{
    TControl* c = nullptr;
    switch (kind) {
    case 'L': c = new TLabel(parent); break;
    case 'I': c = new TImage(parent); break;
    case 'S': c = new TSpeedButton(parent); break;
    case 'B': c = new TButton(parent); break;
    case 'P': c = new TPanel(parent); break;
    case 'E': c = new TEdit(parent); break;
    case 'R': c = new TRadioButton(parent); break;
    case 'C': c = new TCheckBox(parent); break;
    default: ADD_FAILURE() << kind; return {nullptr, false};
    }
    c->setBounds(10, 10, 100, 40);
    c->setName(std::string(1, kind));
    return {c, kind == 'L' || kind == 'I' || kind == 'S'};
}

// Every control drawn on its parent below every windowed one; within each layer, `order` from bottom to top.
void ExpectStacking(const std::vector<Placed>& order)
{
    int lastGraphic = -1;
    int firstWindowed = 1 << 30;
    int previous[2] = {-1, -1};
    for (const Placed& p : order) {
        const int at = stackIndex(p.control);
        EXPECT_EQ(p.control->windowed(), !p.drawnOnParent) << p.control->name();
        int& before = previous[p.drawnOnParent ? 0 : 1];
        EXPECT_GT(at, before) << p.control->name();
        before = at;
        if (p.drawnOnParent)
            lastGraphic = std::max(lastGraphic, at);
        else
            firstWindowed = std::min(firstWindowed, at);
    }
    EXPECT_LT(lastGraphic, firstWindowed);
}

TEST(Stacking, LabelsImagesAndSpeedButtonsLieBeneathWindowedControlsWhateverTheOrderOfCreation)
{
    TestApp();
    const char* const orders[] = {"BLI", "LBI", "IPLE", "PBEIL", "SLBSI", "LI", "BP", "ILRC"};
    for (const char* order : orders) {
        SCOPED_TRACE(order);
        TForm form;
        TPanel* panel = new TPanel(&form);  // the same rule inside a panel
        panel->setBounds(0, 0, 200, 200);
        for (TWinControl* parent : {static_cast<TWinControl*>(&form), static_cast<TWinControl*>(panel)}) {
            std::vector<Placed> created;
            for (const char* k = order; *k; ++k) created.push_back(makeControl(*k, parent));
            ExpectStacking(created);

            // Bringing the bottom one of a layer to the front moves it to the top of its own layer only;
            // sending the top one to the back moves it to the bottom of its own layer only.
            std::vector<Placed> graphic;
            std::vector<Placed> windowed;
            for (const Placed& p : created) (p.drawnOnParent ? graphic : windowed).push_back(p);
            if (!graphic.empty()) {
                graphic.front().control->BringToFront();
                std::rotate(graphic.begin(), graphic.begin() + 1, graphic.end());
            }
            if (!windowed.empty()) {
                windowed.back().control->SendToBack();
                std::rotate(windowed.rbegin(), windowed.rbegin() + 1, windowed.rend());
            }
            std::vector<Placed> now = graphic;
            now.insert(now.end(), windowed.begin(), windowed.end());
            ExpectStacking(now);
        }
    }
}

TEST(Stacking, AnImageBelowAWindowedControlDoesNotShowThroughIt)
{
    TestApp();
    for (const char kind : {'P', 'B', 'E', 'R', 'C'}) {
        for (const bool imageFirst : {true, false}) {
            SCOPED_TRACE(std::string(1, kind) + (imageFirst ? " over an older image" : " under a newer image"));
            TForm form;
            form.setClientSize(200, 100);
            TImage* image = nullptr;
            const auto makeImage = [&] {
                image = new TImage(&form);
                image->setBounds(0, 0, 200, 100);
                image->Canvas()->Brush()->setColor(clBlack);
                image->Canvas()->FillRect(image->Canvas()->ClipRect());
            };
            if (imageFirst)
                makeImage();
            TControl* windowed = makeControl(kind, &form).control;
            if (!imageFirst)
                makeImage();
            form.Show();
            QApplication::processEvents();
            // Where the control lies, the window shows the control alone (with its own background).
            const QRect place(windowed->left(), windowed->top(), windowed->width(), windowed->height());
            const QImage shown = form.clientWidget()->grab(place).toImage();
            const QImage alone = windowed->widget()->grab().toImage();
            ASSERT_EQ(shown.size(), alone.size());
            int differing = 0;
            for (int y = 0; y < alone.height(); ++y)
                for (int x = 0; x < alone.width(); ++x) differing += shown.pixel(x, y) != alone.pixel(x, y);
            EXPECT_EQ(differing, 0);
            EXPECT_EQ(QColor(form.clientWidget()->grab().toImage().pixel(150, 80)), QColor(Qt::black));
        }
    }
}

// Makes a form the application's main form for one test.
class MainFormScope {
public:
    explicit MainFormScope(TForm* f) : old_(TestApp().MainForm()) { TestApp().setMainForm(f); }
    ~MainFormScope() { TestApp().setMainForm(old_); }

private:
    TForm* old_;
};

QWindow* handleOf(const TForm& f) { return f.widget()->windowHandle(); }

void Activate(TForm& f)
{
    f.widget()->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), f.widget());
}

// The main form and another window, both shown. Each case makes one of them active (or none) and names
// the window that a dialog or message box opened then belongs to.
class Owner : public ::testing::Test {
protected:
    Owner()
    {
        main.setClientSize(400, 300);
        main.Show();
        other.setClientSize(200, 100);
        other.Show();
    }

    struct Case {
        const char* what;
        TForm* active;  // the window in use when the dialog opens (null: none active)
        TForm* owner;
    };
    std::vector<Case> cases()
    {
        return {{"main window", &main, &main}, {"another window", &other, &other}, {"none active", nullptr, &main}};
    }
    static void makeActive(const Case& c)
    {
        if (c.active)
            Activate(*c.active);
        else
            QApplication::setActiveWindow(nullptr);
    }

    TApplication& app = TestApp();
    TForm main;
    MainFormScope scope{&main};
    TForm other;
};

TEST_F(Owner, AModalFormBelongsToTheWindowThatOpenedItElseToTheMainForm)
{
    TForm dialog;
    dialog.setClientSize(100, 50);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        makeActive(c);
        QWindow* seen = nullptr;
        const ModalResponder old = app.SetModalResponder([&](TForm& shown) {
            seen = handleOf(shown)->transientParent();
            return mrOk;
        });
        EXPECT_EQ(dialog.ShowModal(), mrOk);
        app.SetModalResponder(old);
        EXPECT_EQ(seen, handleOf(*c.owner));
    }

    // The real modal loop too.
    Activate(main);
    QWindow* seen = nullptr;
    QTimer::singleShot(0, [&] {
        seen = handleOf(dialog)->transientParent();
        dialog.Close();
    });
    dialog.ShowModal();
    EXPECT_EQ(seen, handleOf(main));
}

TEST_F(Owner, AMessageBoxBelongsToTheActiveWindowElseToTheMainForm)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        makeActive(c);
        QWidget* parent = nullptr;
        QWindow* transient = nullptr;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            parent = box->parentWidget();
            transient = box->windowHandle()->transientParent();
            box->button(QMessageBox::Ok)->click();
        });
        EXPECT_EQ(app.MessageBox("本文", "Information", 64), IDOK);
        EXPECT_EQ(parent, c.owner->widget());
        EXPECT_EQ(transient, handleOf(*c.owner));
    }
}

TEST(Scrolling, AWindowSmallerThanItsDesignShowsOnlyTheScrollBarsItNeeds)
{
    TestApp();
    TForm form;
    form.setClientSize(1300, 845);
    auto* farthest = new TButton(&form);
    farthest->setBounds(1200, 800, 97, 38);  // the controls reach 1297 x 838
    form.Show();
    auto* scroll = form.widget()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);

    struct Case {
        int width, height;
        bool across, down;
    };
    const Case cases[] = {
        {1400, 1000, false, false}, {1000, 1000, true, false},  // narrower only: no bar down the side
        {1400, 700, false, true},                               // lower only: no bar along the bottom
        {1000, 700, true, true},    {1297, 838, false, false},  // exactly the controls' extent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        form.widget()->resize(c.width, c.height);
        QApplication::processEvents();
        EXPECT_EQ(scroll->horizontalScrollBar()->isVisible(), c.across);
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), c.down);
        // The content covers what is visible and every control.
        const QSize visible = scroll->viewport()->size();
        EXPECT_EQ(form.clientWidget()->width(), std::max(visible.width(), 1297));
        EXPECT_EQ(form.clientWidget()->height(), std::max(visible.height(), 838));
    }
}

}  // namespace
