#pragma once

// The product's fixed names, each spelled once: the ProgIDs that registration writes, and the
// host's key for this add-in, which ends in the ProgID, with the values that hold the settings.
// Macros, so that "L" EOLWISE_PROG_ID gives the wide form.

#define EOLWISE_PROG_ID "Eolwise.DSAddIn.1"
#define EOLWISE_VERSION_INDEPENDENT_PROG_ID "EOLWISE Developer Studio Add-in"
// The type library's help string is the version-independent ProgID.
#define EOLWISE_TYPE_LIBRARY_HELP EOLWISE_VERSION_INDEPENDENT_PROG_ID

// Under HKEY_CURRENT_USER.
#define EOLWISE_HOST_KEY "Software\\Microsoft\\DevStudio"
#define EOLWISE_ADD_INS_KEY EOLWISE_HOST_KEY "\\6.0\\AddIns"
#define EOLWISE_ADD_IN_KEY EOLWISE_ADD_INS_KEY "\\" EOLWISE_PROG_ID
#define EOLWISE_MODE_VALUE "EnableM"
// Beside the mode: whether saves follow the projects' .editorconfig files (0 turns that off).
#define EOLWISE_EDITORCONFIG_VALUE "EditorConfig"
// Beside the mode: whether saves follow Git's line endings (0 turns that off).
#define EOLWISE_GIT_ATTRIBUTES_VALUE "GitAttributes"
// Beside the mode: the note that a rewrite keeps there while it runs.
#define EOLWISE_REWRITE_NOTE_VALUE "RewriteInProgress"
