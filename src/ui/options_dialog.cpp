#include "ui/options_dialog.h"

#include "settings/editorconfig_setting.h"
#include "settings/git_attributes_setting.h"
#include "settings/mode_setting.h"
#include "ui/about_dialog.h"

#include "resource.h"

namespace eolwise {

OptionsDialog::OptionsDialog(HWND parent) : Dialog(IDD_OPTIONS, parent) {}

OptionsDialog::~OptionsDialog() = default;

const framework::MessageMap* OptionsDialog::GetMessageMap() const {
    static const framework::MessageMapEntry entries[] = {
        framework::OnClicked<OptionsDialog, &OptionsDialog::OnAboutButton>(IDC_ABOUT_BUTTON),
        framework::OnClicked<OptionsDialog, &OptionsDialog::OnModeRadio>(IDC_MODE_UNIX),
        framework::OnClicked<OptionsDialog, &OptionsDialog::OnModeRadio>(IDC_MODE_WINDOWS),
        framework::OnClicked<OptionsDialog, &OptionsDialog::OnModeRadio>(IDC_MODE_DEFAULT),
        framework::OnClicked<OptionsDialog, &OptionsDialog::OnFollowCheck>(IDC_FOLLOW_EDITORCONFIG),
        framework::OnClicked<OptionsDialog, &OptionsDialog::OnFollowGitCheck>(IDC_FOLLOW_GIT),
    };
    static const framework::MessageMap map =
        framework::MakeMessageMap(Dialog::GetMessageMap(), entries);
    return &map;
}

// The group runs from "Default" (the first button, index 0) to the "?" button, so the index is
// the mode's own number.
void OptionsDialog::DoDataExchange(framework::DataExchange& dx) {
    framework::DDX_Radio(dx, IDC_MODE_DEFAULT, ModeIndex);
    framework::DDX_Check(dx, IDC_FOLLOW_EDITORCONFIG, FollowCheck);
    framework::DDX_Check(dx, IDC_FOLLOW_GIT, FollowGitCheck);
}

BOOL OptionsDialog::OnInitDialog() {
    Dialog::OnInitDialog();
    ModeIndex = static_cast<std::int32_t>(CurrentMode);
    FollowCheck = FollowEditorConfig ? BST_CHECKED : BST_UNCHECKED;
    FollowGitCheck = FollowGitAttributes ? BST_CHECKED : BST_UNCHECKED;
    UpdateData(false);
    return TRUE;
}

void OptionsDialog::OnModeRadio() {
    // Has to come first: until then ModeIndex holds the choice from before the click.
    UpdateData(true);
    CurrentMode = static_cast<LineEndingMode>(ModeIndex);
}

// The auto check box has already toggled itself.
void OptionsDialog::OnFollowCheck() {
    UpdateData(true);
    // Any state other than BST_CHECKED counts as off.
    FollowEditorConfig = FollowCheck == BST_CHECKED;
}

void OptionsDialog::OnFollowGitCheck() {
    UpdateData(true);
    FollowGitAttributes = FollowGitCheck == BST_CHECKED;
}

void OptionsDialog::OnAboutButton() {
    AboutDialog about(nullptr);
    about.DoModal();
}

} // namespace eolwise
