#pragma once

// Whether saves follow Git's line endings (the repository's attributes and config): the add-in's
// third setting, kept beside the mode in the add-in's key.

namespace eolwise {

// On until the registry says otherwise; changed by the options dialog's check box.
extern bool FollowGitAttributes;

// Reads "GitAttributes" from the add-in key: 0 turns Git's rules off, any other number on; a
// value that is missing or can't be read leaves FollowGitAttributes as it is. Silent.
void LoadGitAttributesSettingFromRegistry();

// Stores FollowGitAttributes as "GitAttributes", 1 or 0, if the add-in key exists. Silent.
void SaveGitAttributesSettingToRegistry();

} // namespace eolwise
