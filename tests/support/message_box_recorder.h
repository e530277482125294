#pragma once

// Records every message box shown while it lives, instead of showing it, and answers IDOK.

#include "framework/message_box.h"

#include <string>
#include <vector>

struct RecordedMessageBox {
    std::string text;
    std::string caption;
    UINT type;
};

class MessageBoxRecorder {
public:
    MessageBoxRecorder() : previous_(framework::SetMessageBoxHandler(&Record)) { Boxes().clear(); }
    ~MessageBoxRecorder() { framework::SetMessageBoxHandler(previous_); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    const std::vector<RecordedMessageBox>& boxes() const { return Boxes(); }
    void clear() { Boxes().clear(); }

private:
    static std::vector<RecordedMessageBox>& Boxes() {
        static std::vector<RecordedMessageBox> boxes;
        return boxes;
    }
    static int Record(const char* text, const char* caption, UINT type) {
        Boxes().push_back({text, caption, type});
        return IDOK;
    }

    framework::MessageBoxHandler previous_;
};
