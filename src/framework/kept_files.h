#pragma once

// Small files read before and what was made of them, kept while the files stay as they were, so
// that a lookup neither opens nor reads again the files that the last one read, nor looks again
// for one in a folder that had none. A kept file is used while its size, last-write time, change
// time, creation time and file index all stand. The index is asked through a handle, which costs
// an open; it is asked again only when the folder's own times moved, since no other file takes
// the name without a change to the folder (a create, a delete, a rename). A folder is trusted so
// only where the file system keeps change times (FAT keeps none, and leaves a folder's time
// alone when a file is made in it). Any time within two seconds of now is trusted for nothing:
// FAT keeps write times to two seconds, so a later write may not yet show.

#include "framework/bounded_cache.h"
#include "framework/file_stamp.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

namespace framework {

struct KeptFileLimits {
    ULONGLONG mostFileSize; // larger files are read and made anew each time
    size_t mostEntries;
    ULONGLONG mostBytes; // of the kept files together
};

class KeptFiles {
public:
    // What the bytes of a file read make; may take them. Throws only std::bad_alloc.
    using Make = std::function<std::shared_ptr<const void>(std::string& bytes)>;

    explicit KeptFiles(const KeptFileLimits& limits);

    // What make made of the file name in folder (both verbatim, a root with its '\'), kept
    // under key; null when the file is missing, can't be opened or read (denied, locked, a
    // folder), or holds more than limit bytes. *size: the bytes it holds. Throws only
    // std::bad_alloc.
    std::shared_ptr<const void> Read(const std::wstring& key, const std::wstring& folder,
                                     const std::wstring& name, ULONGLONG limit, const Make& make,
                                     ULONGLONG* size);

private:
    // What is known of one name: its folder's stamp when that could be trusted, and the file
    // there then, or that there was none.
    struct Entry {
        bool folderSettled = false;
        FileStamp folder;
        bool present = false;
        FileStamp file;
        ULONGLONG index = 0;
        std::shared_ptr<const void> made;
    };

    void Keep(const std::wstring& key, const Entry& entry);

    const ULONGLONG mostFileSize_;
    BoundedCache<Entry> cache_;
};

} // namespace framework
