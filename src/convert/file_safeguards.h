#pragma once

// The steps of a rewrite that keep the document's file its own and its saved content safe:
// one rewrite at a time, the document's identity read first and given to every file made in its
// place, and a last look just before its delete. Each failure is told to the user.

#include "convert/document_hold.h"
#include "convert/document_identity.h"
#include "convert/line_ending_mode.h"
#include "convert/rewrite_lock.h"
#include "convert/rewrite_record.h"

#include <string>

namespace eolwise {

// What one rewrite keeps from before its copy to its end.
struct Safeguards {
    explicit Safeguards(const framework::RegistryValue& place) : record(place) {}

    DocumentIdentity identity;
    FileStamp copied; // the document as it was when it was copied
    RewriteRecord record;
};

// Takes the lock, waiting for another process's rewrite a while. False when it can't be taken.
bool LockForRewrite(RewriteLock& lock, const char* documentPath,
                    const framework::RegistryValue& record);

// Reads the document's identity, and its stamp as it is before the copy. False when the
// identity can't be read.
bool ReadIdentity(Safeguards& guard, const char* documentPath);

// Makes an empty file at path with the document's identity, so that a copy over it keeps that
// identity; false with the system's error (ERROR_FILE_EXISTS for a file already there).
bool CreateWithIdentity(const std::string& path, const DocumentIdentity& identity, DWORD& error);

// Writes the rewrite's note: copying while the copy at copyPath is made, then (from
// ReadyToDelete) for the delete. False, told to the user, when it can't be written.
bool NoteTheRewrite(Safeguards& guard, const char* documentPath, const std::string& copyPath,
                    LineEndingMode mode, bool copying);

// Gives the file at path, made by the system for us, the document's DACL, so that its folder's
// rights never open the saved content to more readers than the document; false with the
// system's error. Nothing to give where the path's volume keeps no rights.
bool ApplyDocumentSecurity(const std::string& path, const DocumentIdentity& identity, DWORD& error);

// Just before the delete: holds the document, so that no other program has it open; makes sure
// it is still as it was copied, and writes the rewrite's note. False when the rewrite must stop
// there, leaving the document as it is.
bool ReadyToDelete(DocumentHold& hold, const char* documentPath, const std::string& copyPath,
                   LineEndingMode mode, Safeguards& guard);

} // namespace eolwise
