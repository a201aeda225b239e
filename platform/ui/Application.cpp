/*
 * Starts Qt for the form library and runs its event loop, message boxes and exception display. The
 * constructor first checks that some platform Qt would try has a display. It then builds the
 * QApplication under a temporary message handler that turns Qt's fatal start report into one line
 * on stderr. After that it sets the numeric locale, Qt's translations and the default font, and
 * installs the message-box and message-pump handlers. OutermostScope sets the global Application's
 * dispatch depth to zero while a nested event loop runs, so handlers reached from Run,
 * ProcessMessages or a message box count as outermost and show their own exceptions through Call.
 */
#include "platform/ui/Application.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QTranslator>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ui/QtBridge.h"

// Set by the constructor and cleared by the destructor of the instance it points at; every free
// function here that reads it copes with null.
TApplication* Application = nullptr;

// Saves the current depth and resets it to zero, so Call treats a handler started inside a nested
// event loop as outermost; with no Application it saves 0 and changes nothing.
OutermostScope::OutermostScope() : saved_(Application ? Application->depth_ : 0)
{
    if (Application)
        Application->depth_ = 0;
}

// Puts back the depth saved at construction, so nested scopes unwind in reverse order.
OutermostScope::~OutermostScope()
{
    if (Application)
        Application->depth_ = saved_;
}

namespace {
// Where Debian's fonts-wine package puts the faces made to the metrics of the Windows UI fonts.
const char* const kMetricFontFiles[] = {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"};

// Returns the first installed of three Japanese families in preference order, else the generic
// sans-serif name.
QString japaneseFamily()
{
    for (const char* family : {"IPAPGothic", "IPAGothic", "Noto Sans CJK JP"}) {
        if (QFontDatabase::hasFamily(QString::fromLatin1(family)))
            return QString::fromLatin1(family);
    }
    return QStringLiteral("sans-serif");
}
}  // namespace

// Does nothing when Tahoma is already available; otherwise loads each listed file that exists,
// skipping absent ones without error.
void RegisterMetricFonts()
{
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma")))
        return;
    for (const char* file : kMetricFontFiles) {
        if (QFileInfo::exists(QString::fromLatin1(file)))
            QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    }
}

// The requested family comes first with the Japanese one as fallback only when it is installed and
// differs from it; an empty, unknown or equal name yields the Japanese family alone. E.g. "Tahoma"
// with both installed gives {Tahoma, IPAPGothic}.
QStringList mappedFontFamilies(const std::string& name)
{
    const QString wanted = toQ(name);
    const QString japanese = japaneseFamily();
    if (!wanted.isEmpty() && wanted != japanese && QFontDatabase::hasFamily(wanted))
        return {wanted, japanese};
    return {japanese};
}

// Maps a form-library font height to pixels: a negative height is a pixel height (-12 gives 12), a
// positive one is returned as it stands, and zero falls back to 12.
int fontPixelSize(int height)
{
    if (height < 0)
        return -height;
    if (height > 0)
        return height;
    return 12;
}

// Picks a visible parent for a dialog that is never the asking widget: the active window, else the
// active modal widget, else the main form's widget, which may still give null when that widget is
// hidden or is self.
QWidget* OwnerWindow(const QWidget* self)
{
    const auto usable = [self](QWidget* w) { return w && w != self && w->isVisible() ? w : nullptr; };
    if (QWidget* w = usable(QApplication::activeWindow()))
        return w;
    if (QWidget* w = usable(QApplication::activeModalWidget()))
        return w;
    if (Application && Application->MainForm())
        return usable(Application->MainForm()->widget());
    return nullptr;
}

namespace {
// The platforms Qt tries at its start, in its order: the "-platform" argument, else QT_QPA_PLATFORM,
// else Wayland when the session names one, then X11 (the default platform of Debian's Qt).
QStringList platformCandidates(int argc, char** argv)
{
    // Stops one short of the end so argv[i + 1] exists; a trailing "-platform" without a value is
    // ignored. The value, like the variable, may list several platforms separated by ';'.
    for (int i = 1; i + 1 < argc; ++i) {
        const bool platform = argv[i] &&
                              (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0);
        if (platform && argv[i + 1])
            return QString::fromLocal8Bit(argv[i + 1]).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    const QString env = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!env.isEmpty())
        return env.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList order;
    // Wayland is tried first when WAYLAND_DISPLAY is set or the session type says wayland.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariable("XDG_SESSION_TYPE") == "wayland")
        order << QStringLiteral("wayland");
    order << QStringLiteral("xcb");
    return order;
}

// Matches the name as given or with one extra leading dash, so "-display" also matches
// "--display".
bool hasArgument(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i) {
        if (argv[i] && (std::strcmp(argv[i], name) == 0 || (argv[i][0] == '-' && std::strcmp(argv[i] + 1, name) == 0)))
            return true;
    }
    return false;
}

// Why a platform finds no display here, empty when it has one or needs none (offscreen, minimal, vnc,
// the framebuffers).
QString missingDisplay(const QString& platform, int argc, char** argv)
{
    // A platform string may carry options after ':'; only the name before it is checked.
    const QString name = platform.section(QLatin1Char(':'), 0, 0);
    if (name == QLatin1String("xcb")) {
        if (!qEnvironmentVariableIsEmpty("DISPLAY") || hasArgument(argc, argv, "-display"))
            return {};
        return QStringLiteral("DISPLAY is not set");
    }
    if (name.startsWith(QLatin1String("wayland"))) {
        if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            return {};
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        // A wayland-0 socket in XDG_RUNTIME_DIR counts as a display even without WAYLAND_DISPLAY.
        if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/wayland-0")))
            return {};
        return QStringLiteral("WAYLAND_DISPLAY is not set");
    }
    return {};
}

// Trailing dots are dropped so the reason does not end in a doubled dot before the fixed text.
std::string noDisplayLine(QString reason)
{
    while (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
    return "No display found: " + fromQ(reason) + ". Start the program on a desktop, or under xvfb-run.";
}

// Returns as soon as any candidate has a display or needs none; it throws only when every
// candidate lacks one, naming each distinct reason once, e.g. "DISPLAY is not set, WAYLAND_DISPLAY
// is not set".
void requireDisplay(int argc, char** argv)
{
    QStringList reasons;
    for (const QString& platform : platformCandidates(argc, argv)) {
        const QString why = missingDisplay(platform, argc, argv);
        if (why.isEmpty())
            return;
        reasons << why;
    }
    // An empty candidate list, such as a "-platform" value of only ';', leaves the check to Qt's
    // own start.
    if (reasons.isEmpty())
        return;
    reasons.removeDuplicates();
    throw ENoDisplay(noDisplayLine(reasons.join(QStringLiteral(", "))));
}

// Holds what Qt reports while it starts. A fatal report there means that no platform could start,
// which after the check above is a display that did not answer: Qt would abort the process.
struct StartReports {
    static inline QStringList lines;
    static inline QString displayProblem;  // the first report that names the display
    static inline QString lastProblem;

    // Non-fatal reports are kept for printing after the start and scanned for one naming the
    // display. A fatal one prints the first line of the best reason known (the first display
    // report, else the latest report, else the fatal text) and exits with status 1 without running
    // destructors or atexit handlers.
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type != QtFatalMsg) {
            lines << qFormatLogMessage(type, context, message);
            if (displayProblem.isEmpty() && message.contains(QLatin1String("display"), Qt::CaseInsensitive))
                displayProblem = message;
            lastProblem = message;
            return;
        }
        QString why = !displayProblem.isEmpty() ? displayProblem : !lastProblem.isEmpty() ? lastProblem : message;
        const std::string line = noDisplayLine(why.section(QLatin1Char('\n'), 0, 0));
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
};

// The static state is reset so an earlier start leaves nothing behind. The previous handler is
// restored right after construction, so the exit on a fatal report covers only Qt's start; the
// collected reports are then printed in order.
QApplication* startQt(int& argc, char** argv)
{
    StartReports::lines.clear();
    StartReports::displayProblem.clear();
    StartReports::lastProblem.clear();
    const QtMessageHandler old = qInstallMessageHandler(&StartReports::handler);
    auto* app = new QApplication(argc, argv);
    qInstallMessageHandler(old);
    for (const QString& line : std::as_const(StartReports::lines))
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    StartReports::lines.clear();
    return app;
}
}  // namespace

TApplication::TApplication(int& argc, char** argv)
{
    // When a QApplication already exists, no display check runs and qapp_ stays null, so the
    // destructor leaves that instance alone.
    if (!QApplication::instance()) {
        requireDisplay(argc, argv);
        qapp_ = startQt(argc, argv);
    }
    // Qt takes the C locale from the environment; formatted numbers must keep ".".
    std::setlocale(LC_NUMERIC, "C");
    // Closing the last window does not quit by itself; the loop in Run is stopped through
    // Terminate.
    QApplication::setQuitOnLastWindowClosed(false);
    // The message boxes' buttons and the file and folder dialogs are Qt's own: in the user's language
    // where Qt is translated into it, else as they are (English).
    auto* translator = new QTranslator;
    // The translator is kept only when both loading and installing succeed; otherwise it is
    // deleted here and qtTexts_ stays null.
    if (translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator))
        qtTexts_ = translator;
    else
        delete translator;
    // The default font is the Tahoma metric face when installed, with the Japanese family as
    // fallback, at 12 pixels.
    RegisterMetricFonts();
    QFont font;
    font.setFamilies(mappedFontFamilies("Tahoma"));
    font.setPixelSize(12);
    QApplication::setFont(font);
    // The title defaults to the program file name without its directory and last extension:
    // "/opt/app/tool.bin" gives "tool".
    if (argc > 0 && argv && argv[0])
        title_ = fromQ(QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName());
    // Becomes global before the handlers are installed, since the lambdas route through this
    // instance.
    Application = this;
    // The previous handlers are kept and restored by the destructor.
    oldMsgHandler_ = SetMessageBoxHandler([this](const std::string& text, const std::string& caption, int flags) {
        return MessageBox(text, caption, flags);
    });
    oldPumpHandler_ = SetProcessMessagesHandler([this] { ProcessMessages(); });
}

TApplication::~TApplication()
{
    // Forms are deleted newest first, so the main form, adopted first unless replaced, goes last.
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) delete *it;
    forms_.clear();
    SetMessageBoxHandler(oldMsgHandler_);
    SetProcessMessagesHandler(oldPumpHandler_);
    if (Application == this)
        Application = nullptr;
    if (qtTexts_) {
        QCoreApplication::removeTranslator(qtTexts_);
        delete qtTexts_;
    }
    // Null when Qt was already running, and deleting null does nothing.
    delete qapp_;
}

void TApplication::adoptForm(TForm* form)
{
    forms_.push_back(form);
    // The first adopted form becomes the main form unless one was set already; DoCreate runs only
    // after the form is listed.
    if (!mainForm_)
        mainForm_ = form;
    form->DoCreate();
}

void TApplication::Run()
{
    // Terminated is checked before showing the main form and again after, since showing runs its
    // handlers, which may call Terminate.
    if (terminated_)
        return;
    if (mainForm_)
        mainForm_->Show();
    if (terminated_)
        return;
    QEventLoop loop;
    loop_ = &loop;
    {
        // The loop runs inside an OutermostScope, so handlers it calls start at depth zero.
        OutermostScope scope;
        loop.exec();
    }
    loop_ = nullptr;
}

void TApplication::Terminate()
{
    // With no loop running, only the flag is set, so a later Run returns at once.
    terminated_ = true;
    if (loop_)
        static_cast<QEventLoop*>(loop_)->quit();
}

void TApplication::ProcessMessages()
{
    OutermostScope scope;
    // Posted events are delivered before pending ones are processed; the scope lets handlers run
    // here show their own exceptions even when called from inside a handler.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, int flags)
{
    // A test responder answers instead of any window.
    if (msgResponder_)
        return msgResponder_(text, caption, flags);
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The high nibble selects the icon and the low nibble the buttons: 52 is 0x34, where 0x30
    // gives the warning icon and 4 the Yes/No buttons. Unknown icon bits show no icon.
    switch (flags & 0xF0) {
    case MB_ICONERROR: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONWARNING: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
    }
    const bool yesNo = (flags & 0x0F) == MB_YESNO;
    QMessageBox box(icon, toQ(caption), toQ(text), yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok,
                    OwnerWindow());
    // Plain text, so characters that look like markup show as written.
    box.setTextFormat(Qt::PlainText);
    int answer;
    {
        OutermostScope scope;
        answer = box.exec();
    }
    // For a Yes/No box any answer but Yes gives IDNO; every other box reports IDOK.
    if (yesNo)
        return answer == QMessageBox::Yes ? IDYES : IDNO;
    return IDOK;
}

void TApplication::ShowException(const std::exception& e)
{
    const auto* platform = dynamic_cast<const Exception*>(&e);
    // Only platform Exceptions supply text; any other exception shows an empty message under the
    // application title.
    MessageBox(platform ? std::string(platform->what()) : std::string(), title_, MB_ICONERROR | MB_OK);
}

void TApplication::ShowCurrentException()
{
    try {
        // Rethrows the exception being handled so it can be sorted by type; outside a catch block
        // a bare throw calls std::terminate.
        throw;
    } catch (const Exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(Exception(""));
    }
}

void TApplication::Call(const std::function<void()>& fn)
{
    if (!fn)
        return;
    struct Depth {
        int& d;
        explicit Depth(int& depth) : d(depth) { ++d; }
        ~Depth() { --d; }
    };
    // Nested calls run without a catch so exceptions reach the outermost call. The outermost Depth
    // lives inside the try, so it is released before the catch, and the message box opens at depth
    // zero.
    if (depth_ > 0) {
        Depth nested(depth_);
        fn();
        return;
    }
    try {
        Depth outer(depth_);
        fn();
    } catch (...) {
        try {
            ShowCurrentException();
        } catch (...) {
            std::fputs("exception while showing an exception\n", stderr);
        }
    }
}

void TApplication::Dispatch(const TNotifyEvent& handler, TObject* sender)
{
    if (handler)
        Call([&] { handler(sender); });
}

MessageBoxResponder TApplication::SetMessageBoxResponder(MessageBoxResponder r)
{
    // Swaps in the new responder and returns the old one so a test can restore it; the other three
    // setters work the same way.
    return std::exchange(msgResponder_, std::move(r));
}

OpenDialogResponder TApplication::SetOpenDialogResponder(OpenDialogResponder r)
{
    return std::exchange(openResponder_, std::move(r));
}

FolderResponder TApplication::SetFolderResponder(FolderResponder r)
{
    return std::exchange(folderResponder_, std::move(r));
}

ModalResponder TApplication::SetModalResponder(ModalResponder r)
{
    return std::exchange(modalResponder_, std::move(r));
}
