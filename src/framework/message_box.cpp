#include "framework/message_box.h"

#include "framework/module_state.h"

#include <cstring>

namespace framework {

namespace {

int ShowRealMessageBox(const char* text, const char* caption, UINT type) {
    // No owner window: task-modal keeps the calling thread's windows disabled until it closes.
    return MessageBoxA(nullptr, text, caption, type | MB_TASKMODAL);
}

MessageBoxHandler g_handler = ShowRealMessageBox;

// String 1 of the current module, else its file name without the extension. Needs no memory,
// so that a box can still say that memory ran out.
void DefaultCaption(char (&caption)[MAX_PATH]) {
    const HINSTANCE instance = ResourceInstance();
    if (LoadStringA(instance, 1, caption, MAX_PATH) > 0) {
        return;
    }
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(instance, path, MAX_PATH);
    caption[0] = '\0';
    if (length == 0 || length >= MAX_PATH) {
        return;
    }
    const char* name = path;
    for (const char* at = path; *at != '\0'; ++at) {
        if (*at == '\\' || *at == '/' || *at == ':') {
            name = at + 1;
        }
    }
    lstrcpynA(caption, name, MAX_PATH);
    char* dot = std::strrchr(caption, '.');
    if (dot != nullptr && dot != caption) {
        *dot = '\0';
    }
}

UINT WithDefaultIcon(UINT type) {
    if ((type & MB_ICONMASK) != 0) {
        return type;
    }
    switch (type & MB_TYPEMASK) {
    case MB_OK:
    case MB_OKCANCEL:
        return type | MB_ICONEXCLAMATION;
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return type | MB_ICONQUESTION;
    default:
        return type;
    }
}

} // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    const MessageBoxHandler previous = g_handler;
    g_handler = handler != nullptr ? handler : ShowRealMessageBox;
    return previous;
}

int ShowMessageBox(const char* text, UINT type) noexcept {
    char caption[MAX_PATH];
    DefaultCaption(caption);
    return g_handler(text, caption, WithDefaultIcon(type));
}

} // namespace framework
