#include "platform/ui/Application.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPointer>
#include <clocale>
#include <cstdio>

#include "platform/ui/QtBridge.h"

TApplication* Application = nullptr;

OutermostScope::OutermostScope() : saved_(Application ? Application->depth_ : 0)
{
    if (Application)
        Application->depth_ = 0;
}

OutermostScope::~OutermostScope()
{
    if (Application)
        Application->depth_ = saved_;
}

QString mappedFontFamily(const std::string& name)
{
    const QString wanted = toQ(name);
    if (!wanted.isEmpty() && QFontDatabase::hasFamily(wanted))
        return wanted;
    for (const char* family : {"IPAPGothic", "IPAGothic", "Noto Sans CJK JP"}) {
        if (QFontDatabase::hasFamily(QString::fromLatin1(family)))
            return QString::fromLatin1(family);
    }
    return QStringLiteral("sans-serif");
}

int fontPixelSize(int height)
{
    if (height < 0)
        return -height;
    if (height > 0)
        return height;
    return 12;
}

TApplication::TApplication(int& argc, char** argv)
{
    if (!QApplication::instance())
        qapp_ = new QApplication(argc, argv);
    // Qt takes the C locale from the environment; formatted numbers must keep ".".
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);
    QFont font(mappedFontFamily("Tahoma"));
    font.setPixelSize(12);
    QApplication::setFont(font);
    if (argc > 0 && argv && argv[0])
        title_ = fromQ(QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName());
    Application = this;
    oldMsgHandler_ = SetMessageBoxHandler(
        [this](const std::string& text, const std::string& caption, int flags) { return MessageBox(text, caption, flags); });
    oldPumpHandler_ = SetProcessMessagesHandler([this] { ProcessMessages(); });
}

TApplication::~TApplication()
{
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it)
        delete *it;
    forms_.clear();
    SetMessageBoxHandler(oldMsgHandler_);
    SetProcessMessagesHandler(oldPumpHandler_);
    if (Application == this)
        Application = nullptr;
    delete qapp_;
}

void TApplication::adoptForm(TForm* form)
{
    forms_.push_back(form);
    if (!mainForm_)
        mainForm_ = form;
    form->DoCreate();
}

void TApplication::Run()
{
    if (terminated_)
        return;
    if (mainForm_)
        mainForm_->Show();
    if (terminated_)
        return;
    QEventLoop loop;
    loop_ = &loop;
    {
        OutermostScope scope;
        loop.exec();
    }
    loop_ = nullptr;
}

void TApplication::Terminate()
{
    terminated_ = true;
    if (loop_)
        static_cast<QEventLoop*>(loop_)->quit();
}

void TApplication::ProcessMessages()
{
    OutermostScope scope;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, int flags)
{
    if (msgResponder_)
        return msgResponder_(text, caption, flags);
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flags & 0xF0) {
    case MB_ICONERROR: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONWARNING: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
    }
    const bool yesNo = (flags & 0x0F) == MB_YESNO;
    QMessageBox box(icon, toQ(caption), toQ(text), yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    int answer;
    {
        OutermostScope scope;
        answer = box.exec();
    }
    if (yesNo)
        return answer == QMessageBox::Yes ? IDYES : IDNO;
    return IDOK;
}

void TApplication::ShowException(const std::exception& e)
{
    const auto* platform = dynamic_cast<const Exception*>(&e);
    MessageBox(platform ? std::string(platform->what()) : std::string(), title_, MB_ICONERROR | MB_OK);
}

void TApplication::ShowCurrentException()
{
    try {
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
