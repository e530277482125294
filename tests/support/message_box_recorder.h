#pragma once

// Records every message box shown while it lives, instead of showing it, and answers IDOK.

#include "framework/message_box.h"

#include <functional>
#include <string>
#include <vector>

struct RecordedMessageBox {
    std::string text;
    std::string caption;
    UINT type;
};

class MessageBoxRecorder {
public:
    MessageBoxRecorder() : previous_(framework::SetMessageBoxHandler(&Record)) {
        Boxes().clear();
        OnShow() = nullptr;
    }
    ~MessageBoxRecorder() {
        framework::SetMessageBoxHandler(previous_);
        OnShow() = nullptr;
    }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    const std::vector<RecordedMessageBox>& boxes() const { return Boxes(); }
    void clear() { Boxes().clear(); }

    // Runs while each box is up, as if the user looked around before pressing OK.
    void onShow(std::function<void()> look) { OnShow() = std::move(look); }

private:
    static std::vector<RecordedMessageBox>& Boxes() {
        static std::vector<RecordedMessageBox> boxes;
        return boxes;
    }
    static std::function<void()>& OnShow() {
        static std::function<void()> look;
        return look;
    }
    static int Record(const char* text, const char* caption, UINT type) {
        Boxes().push_back({text, caption, type});
        if (OnShow()) {
            OnShow()();
        }
        return IDOK;
    }

    framework::MessageBoxHandler previous_;
};
