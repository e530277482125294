#pragma once

// The options dialog: three radio buttons pick the conversion mode, which changes at each click;
// a check box turns the projects' .editorconfig files on or off, also at each click; "?" opens
// the About box. Closing the dialog neither confirms nor undoes anything.

#include "framework/dialog.h"

#include <windows.h>

#include <cstdint>

namespace eolwise {

class OptionsDialog : public framework::Dialog {
public:
    explicit OptionsDialog(HWND parent);
    ~OptionsDialog() override;

    // The checked radio button's index, which is also the LineEndingMode; -1 when none is.
    std::int32_t ModeIndex = -1;
    // The check box's state: BST_CHECKED when saves follow the .editorconfig files.
    int FollowCheck = BST_UNCHECKED;

protected:
    const framework::MessageMap* GetMessageMap() const override;
    void DoDataExchange(framework::DataExchange& dx) override;
    BOOL OnInitDialog() override;

private:
    void OnAboutButton();
    void OnModeRadio();
    void OnFollowCheck();
};

} // namespace eolwise
