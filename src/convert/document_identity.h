#pragma once

// What makes a document's file its own beyond its bytes: who may open it (its DACL), its
// attributes and its name as the folder spells it. Read before the file is replaced, and given
// to every file made in its place, so that a rewrite never widens who may read it.

#include "framework/owners.h"

#include <windows.h>

#include <string>
#include <vector>

namespace eolwise {

class DocumentIdentity {
public:
    // Reads the identity of the file at path. A file that is not there has none to keep, and
    // reads as the path given. False when its DACL can't be read, or its name as its folder holds
    // it can't be spelled in the file functions' code page (ERROR_NO_UNICODE_TRANSLATION); error
    // says why.
    bool Read(const char* path, DWORD& error);

    // The path with the file's name spelled as its folder holds it (letter case, long name).
    const std::string& path() const { return path_; }

    // For a file made in its place: null where the file's volume keeps no DACL.
    PSECURITY_DESCRIPTOR security() const;

    // The attributes that a file made in its place gets: hidden, system, archive,
    // not-content-indexed and encrypted as the document had them. Never read-only: a read-only
    // document is never replaced.
    DWORD attributes() const { return attributes_; }

    // Makes a new file at path, open for writing, with this DACL and these attributes; an
    // empty handle (GetLastError says why) when it can't, or when a file is there already.
    framework::UniqueFileHandle CreateNew(const std::string& path) const;

    // As text, to be stored and read back in another process: the DACL as SDDL, empty for none.
    std::string SecurityText() const;
    bool SetSecurityText(const std::string& text);
    void SetAttributes(DWORD attributes);
    void SetPath(std::string path) { path_ = std::move(path); }

private:
    std::string path_;
    std::vector<unsigned char> security_;
    DWORD attributes_ = FILE_ATTRIBUTE_NORMAL;
};

} // namespace eolwise
