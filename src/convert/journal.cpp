#include "convert/journal.h"

#include <cstring>
#include <memory>
#include <new>

namespace eolwise {

namespace {

constexpr char kMark[8] = {'E', 'o', 'l', 'J', 'r', 'n', 'l', '\x01'};
constexpr std::uint32_t kVersion = 1;
// A record names two paths and a computer: anything longer is no journal's.
constexpr std::uint32_t kLargestRecord = 64 << 10;
// The record's length, its check and the mark.
constexpr std::uint32_t kEnd = 4 + 4 + sizeof kMark;

void PutNumber(std::string& out, std::uint64_t value, int bytes) {
    for (int at = 0; at < bytes; ++at) {
        out.push_back(static_cast<char>((value >> (8 * at)) & 0xFF));
    }
}

void PutText(std::string& out, const std::wstring& text) {
    PutNumber(out, text.size(), 4);
    for (wchar_t c : text) {
        PutNumber(out, static_cast<std::uint16_t>(c), 2);
    }
}

// FNV-1a: the record is small.
std::uint32_t RecordCheck(const char* bytes, std::size_t count) {
    std::uint32_t hash = 2166136261u;
    for (std::size_t at = 0; at < count; ++at) {
        hash = (hash ^ static_cast<unsigned char>(bytes[at])) * 16777619u;
    }
    return hash;
}

class Reader {
public:
    Reader(const std::string& data) : data_(data) {}
    bool Number(std::uint64_t& value, int bytes) {
        if (data_.size() - at_ < static_cast<std::size_t>(bytes)) {
            return false;
        }
        value = 0;
        for (int k = 0; k < bytes; ++k) {
            value |= static_cast<std::uint64_t>(static_cast<unsigned char>(data_[at_ + k]))
                     << (8 * k);
        }
        at_ += bytes;
        return true;
    }
    bool Text(std::wstring& text) {
        std::uint64_t length = 0;
        if (!Number(length, 4) || (data_.size() - at_) / 2 < length) {
            return false;
        }
        text.resize(static_cast<std::size_t>(length));
        for (wchar_t& c : text) {
            std::uint64_t unit = 0;
            Number(unit, 2);
            c = static_cast<wchar_t>(unit);
        }
        return true;
    }
    bool AtEnd() const { return at_ == data_.size(); }

private:
    const std::string& data_;
    std::size_t at_ = 0;
};

std::uint32_t Read32(const unsigned char* bytes) {
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
           (static_cast<std::uint32_t>(bytes[3]) << 24);
}

} // namespace

const std::string& ThisComputer() {
    // A computer's name changes only when it starts again: read once, it saves every save a
    // round of registry calls.
    static const std::string computer = [] {
        char name[MAX_COMPUTERNAME_LENGTH + 1];
        DWORD size = sizeof name;
        return GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
    }();
    return computer;
}

void ContentCheck::Add(const unsigned char* bytes, std::uint32_t count) {
    length_ += count;
    std::uint32_t at = 0;
    while (pendingCount_ != 0 && at < count) {
        pending_ |= static_cast<std::uint64_t>(bytes[at++]) << (8 * pendingCount_);
        if (++pendingCount_ == 8) {
            AddWord(pending_);
            pending_ = 0;
            pendingCount_ = 0;
        }
    }
    for (; count - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, 8);
        AddWord(word);
    }
    for (; at < count; ++at) {
        pending_ |= static_cast<std::uint64_t>(bytes[at]) << (8 * pendingCount_++);
    }
}

void ContentCheck::Result(std::uint64_t& sum, std::uint64_t& weighted) const {
    // The bytes short of a word, and the length, so that no run of zeros checks the same.
    sum = sum_ + pending_ + length_;
    weighted = weighted_ + sum;
}

std::string JournalTail(const JournalRecord& record) {
    std::string fields;
    PutNumber(fields, kVersion, 4);
    PutNumber(fields, static_cast<std::uint32_t>(record.transform.endings), 4);
    PutNumber(fields, record.transform.trimTrailingWhitespace ? 1 : 0, 1);
    PutNumber(fields, static_cast<std::uint8_t>(record.transform.finalNewline), 1);
    PutNumber(fields, record.savedSize, 8);
    PutNumber(fields, record.time.dwLowDateTime, 4);
    PutNumber(fields, record.time.dwHighDateTime, 4);
    PutNumber(fields, record.journalIndex, 8);
    PutNumber(fields, record.sum, 8);
    PutNumber(fields, record.weighted, 8);
    PutText(fields, record.document);
    PutText(fields, record.computer);
    std::string tail = fields;
    PutNumber(tail, fields.size(), 4);
    PutNumber(tail, RecordCheck(fields.data(), fields.size()), 4);
    tail.append(kMark, sizeof kMark);
    return tail;
}

JournalState ReadJournal(framework::File& journal, JournalRecord& record) {
    const std::uint64_t length = journal.GetLength();
    if (length < kEnd) {
        return JournalState::NotWhole;
    }
    unsigned char end[kEnd];
    journal.SeekTo(length - kEnd);
    if (journal.Read(end, kEnd) != kEnd || std::memcmp(end + 8, kMark, sizeof kMark) != 0) {
        return JournalState::NotWhole;
    }
    const std::uint32_t size = Read32(end);
    if (size > kLargestRecord || size > length - kEnd) {
        return JournalState::NotWhole;
    }
    std::string fields(size, '\0');
    journal.SeekTo(length - kEnd - size);
    if (journal.Read(&fields[0], size) != size ||
        RecordCheck(fields.data(), fields.size()) != Read32(end + 4)) {
        return JournalState::NotWhole;
    }
    Reader reader(fields);
    std::uint64_t version = 0, endings = 0, trim = 0, final = 0, low = 0, high = 0;
    if (!reader.Number(version, 4) || version != kVersion || !reader.Number(endings, 4) ||
        !reader.Number(trim, 1) || !reader.Number(final, 1) ||
        !reader.Number(record.savedSize, 8) || !reader.Number(low, 4) || !reader.Number(high, 4) ||
        !reader.Number(record.journalIndex, 8) || !reader.Number(record.sum, 8) ||
        !reader.Number(record.weighted, 8) || !reader.Text(record.document) ||
        !reader.Text(record.computer) || !reader.AtEnd() ||
        record.savedSize != length - kEnd - size) {
        return JournalState::NotWhole;
    }
    record.transform.endings = static_cast<LineEndingMode>(static_cast<std::int32_t>(endings));
    record.transform.trimTrailingWhitespace = trim != 0;
    record.transform.finalNewline = static_cast<FinalNewline>(final);
    record.time.dwLowDateTime = static_cast<DWORD>(low);
    record.time.dwHighDateTime = static_cast<DWORD>(high);
    // The content, against its check.
    constexpr std::uint32_t kPiece = 1 << 20;
    const std::uint32_t piece = static_cast<std::uint32_t>(
        record.savedSize < kPiece ? (record.savedSize == 0 ? 1 : record.savedSize) : kPiece);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[piece]);
    ContentCheck check;
    journal.SeekToBegin();
    for (std::uint64_t left = record.savedSize; left != 0;) {
        const std::uint32_t want = static_cast<std::uint32_t>(left < piece ? left : piece);
        if (journal.Read(buffer.get(), want) != want) {
            return JournalState::NotWhole;
        }
        check.Add(buffer.get(), want);
        left -= want;
    }
    std::uint64_t sum = 0, weighted = 0;
    check.Result(sum, weighted);
    if (sum != record.sum || weighted != record.weighted) {
        return JournalState::NotWhole;
    }
    return journal.Index() == record.journalIndex ? JournalState::Whole : JournalState::Foreign;
}

void CutJournalRecord(framework::File& journal, const JournalRecord& record) {
    journal.SeekTo(record.savedSize);
    journal.SetEndHere();
    journal.Flush();
}

} // namespace eolwise
