#pragma once

// Dialog data exchange: copies values between a dialog's members and its controls, in either
// direction. The first failure stops the rest of the exchange.

#include "framework/static_control.h"

#include <windows.h>

#include <string>

namespace framework {

class DataExchange {
public:
    // saveAndValidate: true copies out of the controls into the members, false into the
    // controls.
    DataExchange(HWND dialog, bool saveAndValidate) : dialog_(dialog), save_(saveAndValidate) {}

    HWND DialogWindow() const { return dialog_; }
    bool SaveAndValidate() const { return save_; }
    bool Failed() const { return failed_; }
    void Fail() { failed_ = true; }

private:
    HWND dialog_;
    bool save_;
    bool failed_ = false;
};

// The radio group that starts at firstId (which carries WS_GROUP) and runs up to the next control
// with WS_GROUP. index counts its radio buttons in template order; -1 is "none checked". Into the
// controls, an index that names no button clears them all.
void DDX_Radio(DataExchange& dx, int firstId, int& index);

// A check box: value 0 unchecked, 1 checked, 2 indeterminate (BST_ values).
void DDX_Check(DataExchange& dx, int id, int& value);

// The control's window text.
void DDX_Text(DataExchange& dx, int id, std::string& text);

// Attaches the dialog's control to the object, the first time only.
void DDX_Control(DataExchange& dx, int id, StaticControl& control);

} // namespace framework
