/*
 * Moves values between a dialog's members and its controls by window messages, in the direction
 * that the DataExchange carries. A control that is not found marks the whole exchange failed, and
 * the exchanges after it then copy nothing; values copied before that stay copied.
 */
#include "framework/data_exchange.h"

#include <utility>

namespace framework {

namespace {

bool IsRadioButton(HWND control) {
    return (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0;
}

bool StartsGroup(HWND control) {
    return (GetWindowLongA(control, GWL_STYLE) & WS_GROUP) != 0;
}

// The control that an exchange works on; null, and the exchange failed, where there is none.
HWND ExchangedControl(DataExchange& dx, int id) {
    if (dx.Failed()) {
        return nullptr;
    }
    const HWND control = GetDlgItem(dx.DialogWindow(), id);
    if (control == nullptr) {
        dx.Fail();
    }
    return control;
}

} // namespace

void DDX_Radio(DataExchange& dx, int firstId, int& index) {
    if (dx.Failed()) {
        return;
    }
    const HWND first = GetDlgItem(dx.DialogWindow(), firstId);
    if (first == nullptr || !StartsGroup(first)) {
        dx.Fail();
        return;
    }
    // Reset only after the checks above, so a failed exchange leaves index as it was.
    if (dx.SaveAndValidate()) {
        index = -1;
    }
    int position = 0;
    for (HWND control = first; control != nullptr; control = GetWindow(control, GW_HWNDNEXT)) {
        // The first control carries WS_GROUP itself, so only a later one with that style ends the
        // group.
        if (control != first && StartsGroup(control)) {
            break;
        }
        // Other controls among the buttons take no position: in radio, label, radio the second
        // button is 1.
        if (!IsRadioButton(control)) {
            continue;
        }
        if (dx.SaveAndValidate()) {
            if (SendMessageA(control, BM_GETCHECK, 0, 0) != BST_UNCHECKED) {
                index = position;
            }
        } else {
            SendMessageA(control, BM_SETCHECK, position == index ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++position;
    }
}

void DDX_Check(DataExchange& dx, int id, int& value) {
    const HWND control = ExchangedControl(dx, id);
    if (control == nullptr) {
        return;
    }
    if (dx.SaveAndValidate()) {
        value = static_cast<int>(SendMessageA(control, BM_GETCHECK, 0, 0));
    } else {
        SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}

void DDX_Text(DataExchange& dx, int id, std::string& text) {
    const HWND control = ExchangedControl(dx, id);
    if (control == nullptr) {
        return;
    }
    if (!dx.SaveAndValidate()) {
        SetWindowTextA(control, text.c_str());
        return;
    }
    const int length = GetWindowTextLengthA(control);
    std::string value(static_cast<size_t>(length) + 1, '\0');
    // GetWindowTextLengthA may report more than the text holds, so the count really copied,
    // without the terminator, sets the final size.
    value.resize(static_cast<size_t>(GetWindowTextA(control, value.data(), length + 1)));
    text = std::move(value);
}

void DDX_Control(DataExchange& dx, int id, StaticControl& control) {
    // Later exchanges, in either direction, find the object attached and must not attach it again.
    if (control.IsAttached()) {
        return;
    }
    if (const HWND window = ExchangedControl(dx, id)) {
        control.Attach(window);
    }
}

} // namespace framework
