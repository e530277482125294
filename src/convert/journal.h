#pragma once

// The journal of one save: a file of its own that holds the document's saved content from its
// first byte, then a record of the save (the document, the computer, the whole transform, the
// saved size, when the save began, the journal's own index on its volume, and a check of the
// content), then the record's length, a check of the record and a mark. A journal is whole when
// its record reads back, checks and names its own file, and its content has the check the record
// gives; anything less is one whose flush never ended, from before its document was touched.
// A journal whose record is cut off is the saved content alone: that is how one that recovery
// gives over to the user is left.

#include "convert/save_transform.h"
#include "framework/file.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace eolwise {

// The extension of a journal's file in the journal folder.
constexpr char kJournalExtension[] = ".journal";

// A check of content, fed in pieces of any size: two running sums of its 64-bit words.
class ContentCheck {
public:
    void Add(const unsigned char* bytes, std::uint32_t count);
    // The check of all that was added; the check stays usable for more.
    void Result(std::uint64_t& sum, std::uint64_t& weighted) const;

private:
    void AddWord(std::uint64_t word) {
        sum_ += word;
        weighted_ += sum_;
    }

    std::uint64_t sum_ = 0;
    std::uint64_t weighted_ = 0;
    std::uint64_t pending_ = 0;
    std::uint32_t pendingCount_ = 0;
    std::uint64_t length_ = 0;
};

struct JournalRecord {
    std::wstring document;
    std::wstring computer;
    SaveTransform transform;
    std::uint64_t savedSize = 0;
    // When the save began, before its document was touched; the document's last-write time
    // from then on, as the save sets it.
    FILETIME time = {};
    std::uint64_t journalIndex = 0;
    std::uint64_t sum = 0;
    std::uint64_t weighted = 0;
};

// This computer's name, as a record keeps it.
const std::string& ThisComputer();

// The record as the journal holds it, after its content, to the file's end.
std::string JournalTail(const JournalRecord& record);

enum class JournalState {
    Whole,
    NotWhole, // its flush did not end: its document was not touched
    Foreign,  // whole, but its record names another file: a copy of a journal, not one
};

// Reads the journal's record from its end and checks its content; leaves the file anywhere.
// Raises the file exception of a failed read.
JournalState ReadJournal(framework::File& journal, JournalRecord& record);

// Cuts the record off: the file holds the saved content alone. Raises the file exception.
void CutJournalRecord(framework::File& journal, const JournalRecord& record);

} // namespace eolwise
