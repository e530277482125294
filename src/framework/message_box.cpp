#include "framework/message_box.h"

#include "framework/module_state.h"

#include <string>

namespace framework {

namespace {

int ShowRealMessageBox(const char* text, const char* caption, UINT type) {
    // No owner window: task-modal keeps the calling thread's windows disabled until it closes.
    return MessageBoxA(nullptr, text, caption, type | MB_TASKMODAL);
}

MessageBoxHandler g_handler = ShowRealMessageBox;

std::string DefaultCaption() {
    const HINSTANCE instance = ResourceInstance();
    char text[256];
    if (LoadStringA(instance, 1, text, sizeof text) > 0) {
        return text;
    }
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(instance, path, sizeof path);
    if (length == 0 || length >= sizeof path) {
        return std::string();
    }
    std::string name(path, length);
    name.erase(0, name.find_last_of("\\/:") + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    return name;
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

int ShowMessageBox(const char* text, UINT type) {
    const std::string caption = DefaultCaption();
    return g_handler(text, caption.c_str(), WithDefaultIcon(type));
}

} // namespace framework
