#pragma once

// The files that a rewrite makes for itself, the copy of the saved content and the note: named
// by the add-in alone ("eol", up to four hex digits, an extension; or the document's path with
// ".tmp" appended), made anew, never over a file that is there, and open only to the current
// user and SYSTEM, whatever the folder lets others do. Nothing but a file of such a name is
// ever taken for one of the add-in's own.

#include "framework/file.h"
#include "framework/owners.h"

#include <windows.h>

#include <string>

namespace eolwise {

// A protected DACL that lets in the current user (as the process token names it) and SYSTEM.
class PrivateSecurity {
public:
    // False, with the system's error, when the process token can't be read.
    bool Make(DWORD& error);
    PSECURITY_DESCRIPTOR get() const { return descriptor_.get(); }

private:
    framework::UniqueLocal<PSECURITY_DESCRIPTOR> descriptor_;
};

// The system's temporary folder, ending with a backslash; empty when there is none, or when it
// leaves no room for a name of the add-in's own.
std::string TemporaryFolder();

// Names of the add-in's own pattern in folder, one after another from a number this process picks.
class OwnNames {
public:
    OwnNames(const std::string& folder, const char* extension);
    // The name to try now.
    const std::string& Current() const { return current_; }
    // False when every number was tried.
    bool Next();

private:
    void Spell();

    std::string folder_;
    const char* extension_;
    unsigned first_;
    unsigned number_;
    std::string current_;
};

// Makes the file at the current name for reading and writing with the private security, and
// moves on to the next name while one is taken. Raises the file exception of the last try.
void CreateOwnFile(OwnNames& names, PSECURITY_DESCRIPTOR security, framework::File& file);

// Deletes a closed file of the add-in's own; false when it can't.
bool DeleteOwnFile(const std::string& path);

// Whether path is a name of the add-in's own pattern with this extension in folder (which ends
// with a backslash), letter case aside.
bool IsOwnName(const std::string& path, const std::string& folder, const char* extension);

// Whether path is the document's path with ".tmp" appended, letter case aside.
bool IsBesideName(const std::string& path, const std::string& document);

} // namespace eolwise
