#pragma once

// The options dialog: three radio buttons pick the conversion mode, which changes at each click;
// two check boxes turn the projects' .editorconfig files and Git's line endings on or off, also at
// each click; "?" opens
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
    // The check boxes' states: BST_CHECKED when saves follow the .editorconfig files, and
    // Git's line endings.
    int FollowCheck = BST_UNCHECKED;
    int FollowGitCheck = BST_UNCHECKED;

protected:
    const framework::MessageMap* GetMessageMap() const override;
    void DoDataExchange(framework::DataExchange& dx) override;
    BOOL OnInitDialog() override;

private:
    void OnAboutButton();
    void OnModeRadio();
    void OnFollowCheck();
    void OnFollowGitCheck();
};

} // namespace eolwise
