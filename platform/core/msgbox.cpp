/*
 * Each handler lives in a function-local static that is created on first use; every call goes to
 * the installed handler, or to a console fallback when none is set.
 */
#include "platform/core/msgbox.h"

#include <cstdio>
#include <utility>

namespace {
MessageBoxHandler& messageBoxHandler()
{
    static MessageBoxHandler handler;
    return handler;
}
ProcessMessagesHandler& processMessagesHandler()
{
    static ProcessMessagesHandler handler;
    return handler;
}
}  // namespace

int ShowMessageBox(const std::string& text, const std::string& caption, int flags)
{
    if (auto& h = messageBoxHandler())
        return h(text, caption, flags);
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    // The low four bits hold the button set, so MB_YESNO | MB_ICONQUESTION (0x24) still answers
    // IDNO.
    return (flags & 0x0F) == MB_YESNO ? IDNO : IDOK;
}

void ProcessPendingMessages()
{
    if (auto& h = processMessagesHandler())
        h();
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    return std::exchange(messageBoxHandler(), std::move(handler));
}

ProcessMessagesHandler SetProcessMessagesHandler(ProcessMessagesHandler handler)
{
    return std::exchange(processMessagesHandler(), std::move(handler));
}
