#pragma once

// The files that a save makes for itself, its journal (and, in versions before journals, a copy
// and a note): named by the add-in alone ("eol", up to four hex digits, an extension; or the
// document's path with ".tmp" appended), made anew, never over a file that is there, owned by
// the current user and open only to that user and SYSTEM, whatever the folder lets others do.
// Nothing but a file of such a name, owned so, is ever taken for one of the add-in's own.

#include "convert/step_result.h"
#include "framework/file.h"
#include "framework/owners.h"

#include <windows.h>

#include <string>

namespace eolwise {

// The current user (as the process token names it) as owner, and a protected DACL that lets in
// that user and SYSTEM; for a folder, inherited by what it holds.
class PrivateSecurity {
public:
    // Fails when the process token can't be read.
    StepResult Make(bool folder = false);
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

// Whether the open file is owned by the current user (or by the owner that the process gives
// what it makes, an elevated one's administrators).
bool OwnedByUser(HANDLE file);

// Deletes a closed file of the add-in's own; false when it can't.
bool DeleteOwnFile(const std::string& path);

// Whether path is a name of the add-in's own pattern with this extension in folder (which ends
// with a backslash), letter case aside.
bool IsOwnName(const std::string& path, const std::string& folder, const char* extension);

// Whether path is the document's path with ".tmp" appended, letter case aside.
bool IsBesideName(const std::string& path, const std::string& document);

} // namespace eolwise
