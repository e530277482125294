#pragma once

// Where the journals of saves lie. In a folder of the add-in's own under the user's local
// application data, made open to the user and SYSTEM alone, found at every start whatever the
// temporary folder is. A journal that folder can't take goes beside its document, as
// "<document>.tmp", and a pointer that names it, on the disk before the journal is made, lets
// recovery find it again: one registry value a journal in the add-in's key, named by its path
// after kPointerPrefix. Nothing in the temporary folder is a journal.

#include "convert/step_result.h"
#include "framework/registry_value.h"

#include <windows.h>

#include <string>
#include <vector>

namespace eolwise {

struct JournalPlace {
    HKEY root;
    // The add-in's own key: the pointers live there, beside the earlier form's note (noteName),
    // which versions before journals kept there.
    const char* key;
    const char* noteName;
    // The journal folder, ending with a backslash; empty for the add-in's own.
    std::string folder;

    framework::RegistryValue EarlierNote() const { return {root, key, noteName}; }
};

// The journal folder, made where missing; empty when there is none that can be made. The
// add-in's own is looked up and made once a process.
std::string JournalFolder(const JournalPlace& place);

// The journal beside the document; empty when its path would be too long.
std::string BesideJournal(const std::string& documentPath);

// What a pointer's value name starts with, before the journal's path.
constexpr char kPointerPrefix[] = "Journal ";

// A pointer to a journal beside its document, and when it was written.
struct JournalPointer {
    std::string journal;
    FILETIME time;
};

// Writes the pointer to journal and makes it durable.
StepResult WritePointer(const JournalPlace& place, const std::string& journal, FILETIME time);
void RemovePointer(const JournalPlace& place, const std::string& journal);
std::vector<JournalPointer> ReadPointers(const JournalPlace& place);

// Whether the earlier form's notes in the temporary folder, folder, were looked for already (in
// it, or in one of the few folders looked through last); and to say that they were.
bool EarlierNotesSought(const JournalPlace& place, const std::string& folder);
void MarkEarlierNotesSought(const JournalPlace& place, const std::string& folder);

} // namespace eolwise
