#pragma once

// Whether saves follow the projects' .editorconfig files: the add-in's second setting, kept
// beside the mode in the add-in's key.

namespace eolwise {

// On until the registry says otherwise; changed by the options dialog's check box.
extern bool FollowEditorConfig;

// Reads "EditorConfig" from the add-in key: 0 turns the rules off, any other number on; a value
// that is missing or can't be read leaves FollowEditorConfig as it is. Silent.
void LoadEditorConfigSettingFromRegistry();

// Stores FollowEditorConfig as "EditorConfig", 1 or 0, if the add-in key exists. Silent.
void SaveEditorConfigSettingToRegistry();

} // namespace eolwise
