#include "convert/file_content_source.h"
#include "convert/rewrite_file.h"
#include "convert/transform_stream.h"
#include "framework/file.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <regex>
#include <string>
#include <vector>

// Every allocation of the program is counted while g_counting is set: the stream takes its
// memory in Allocate, and none while it runs.
namespace {
bool g_counting = false;
int g_allocations = 0;

void* Allocated(std::size_t size) {
    g_allocations += g_counting ? 1 : 0;
    return HeapAlloc(GetProcessHeap(), 0, size != 0 ? size : 1);
}
} // namespace

void* operator new(std::size_t size) {
    void* const p = Allocated(size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocated(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocated(size);
}
void operator delete(void* p) noexcept {
    HeapFree(GetProcessHeap(), 0, p);
}
void operator delete[](void* p) noexcept {
    HeapFree(GetProcessHeap(), 0, p);
}
void operator delete(void* p, std::size_t) noexcept {
    HeapFree(GetProcessHeap(), 0, p);
}
void operator delete[](void* p, std::size_t) noexcept {
    HeapFree(GetProcessHeap(), 0, p);
}

namespace {

using eolwise::EarlierContent;
using eolwise::FinalNewline;
using eolwise::LineEndingMode;
using eolwise::SaveTransform;
using eolwise::TransformStream;
using framework::File;

std::string Spelled(const std::string& bytes) {
    std::string text;
    for (char c : bytes) {
        text += c == '\r'   ? "CR "
                : c == '\n' ? "LF "
                : c == '\t' ? "TAB "
                : c == ' '  ? "SP "
                            : std::string(1, c) + " ";
    }
    return text.empty() ? "(empty)" : text;
}

std::string Named(const SaveTransform& t) {
    const char* const endings[] = {"default", "unix", "windows"};
    const char* const finals[] = {"leave", "insert", "remove"};
    const auto mode = static_cast<unsigned>(t.endings);
    return (mode < 3 ? std::string(endings[mode]) : "mode " + std::to_string(mode)) +
           (t.trimTrailingWhitespace ? " trim " : " ") + finals[static_cast<int>(t.finalNewline)];
}

std::vector<SaveTransform> EveryTransform() {
    std::vector<SaveTransform> all;
    for (LineEndingMode endings :
         {LineEndingMode::Default, LineEndingMode::Unix, LineEndingMode::Windows}) {
        for (bool trim : {false, true}) {
            for (FinalNewline final :
                 {FinalNewline::Leave, FinalNewline::Insert, FinalNewline::Remove}) {
                all.push_back({endings, trim, final});
            }
        }
    }
    return all;
}

// The transform of the whole content, line by line: each line's blanks trimmed, its break
// converted, then the end judged.
std::string Reference(const std::string& content, const SaveTransform& t) {
    std::string out;
    for (std::size_t at = 0; at < content.size();) {
        const std::size_t end = std::min(content.find_first_of("\r\n", at), content.size());
        std::string body = content.substr(at, end - at);
        std::string lineBreak =
            content.compare(end, 2, "\r\n") == 0 ? "\r\n" : content.substr(end, 1);
        at = end + lineBreak.size();
        if (t.trimTrailingWhitespace) {
            body.erase(body.find_last_not_of(" \t") + 1);
        }
        if (t.endings == LineEndingMode::Unix && lineBreak == "\r\n") {
            lineBreak = "\n";
        }
        if (t.endings == LineEndingMode::Windows && lineBreak == "\n") {
            lineBreak = "\r\n";
        }
        out += body + lineBreak;
    }
    if (t.finalNewline == FinalNewline::Remove) {
        out.erase(out.find_last_not_of("\r\n") + 1);
    }
    if (t.finalNewline == FinalNewline::Insert && !out.empty() && out.back() != '\r' &&
        out.back() != '\n') {
        const std::size_t first = content.find_first_of("\r\n");
        out += t.endings == LineEndingMode::Unix        ? "\n"
               : t.endings == LineEndingMode::Windows   ? "\r\n"
               : first == std::string::npos             ? "\r\n"
               : content.compare(first, 2, "\r\n") == 0 ? "\r\n"
                                                        : content.substr(first, 1);
    }
    return out;
}

// Content handed over a piece at a time from memory, or made up on the spot, that checks that
// the stream reads again only bytes it was handed, and counts them.
class Content : public EarlierContent {
public:
    explicit Content(const std::string& bytes) : bytes_(&bytes), size_(bytes.size()) {}
    // size bytes, each filler, then the tail.
    Content(std::uint64_t size, char filler, const std::string& tail)
        : size_(size + tail.size()), fillerSize_(size), filler_(filler), tail_(tail) {}

    std::uint64_t size() const { return size_; }

    // The next piece, at most count bytes of it.
    std::uint32_t Hand(unsigned char* buffer, std::uint32_t count) {
        const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, size_ - handed_));
        Fill(handed_, buffer, n);
        handed_ += n;
        return n;
    }

    void Reread(std::uint64_t offset, unsigned char* buffer, std::uint32_t count) override {
        EXPECT_LE(offset + count, handed_) << "read again before it was handed";
        EXPECT_GE(count, 1u);
        Fill(offset, buffer, count);
        ++rereads_;
        reread_ += count;
        largestReread_ = std::max(largestReread_, count);
    }

    int rereads_ = 0;
    std::uint64_t reread_ = 0;
    std::uint32_t largestReread_ = 0;

private:
    void Fill(std::uint64_t offset, unsigned char* buffer, std::uint32_t count) const {
        if (bytes_ != nullptr) {
            std::memcpy(buffer, bytes_->data() + offset, count);
            return;
        }
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::uint64_t at = offset + k;
            buffer[k] =
                static_cast<unsigned char>(at < fillerSize_ ? filler_ : tail_[at - fillerSize_]);
        }
    }

    const std::string* bytes_ = nullptr;
    std::uint64_t size_ = 0;
    std::uint64_t fillerSize_ = 0;
    char filler_ = 0;
    std::string tail_;
    std::uint64_t handed_ = 0;
};

// What the stream gives of content, piece by piece.
std::string Streamed(TransformStream& stream, Content& content, const SaveTransform& t,
                     bool& changed) {
    std::string out;
    const TransformStream::Sink sink = [&out](const unsigned char* bytes, std::uint32_t count) {
        out.append(reinterpret_cast<const char*>(bytes), count);
    };
    stream.Start(t, content, sink);
    for (;;) {
        const std::uint32_t read = content.Hand(stream.Piece(), stream.PieceSize());
        stream.Take(read);
        if (read < stream.PieceSize()) {
            break;
        }
    }
    stream.Finish();
    changed = stream.Changed();
    EXPECT_EQ(stream.Taken(), content.size());
    EXPECT_EQ(stream.Given(), out.size());
    return out;
}

// Every content of up to six bytes of blanks, breaks and a letter, at every piece size that cuts
// it and one that does not, for every transform: runs at every place around a piece's end, CR
// LF across one, blanks between a CR and an LF, the end in the middle of a run.
TEST(TransformStreamTest, EveryShortContentComesOutAsTheWholeTransform) {
    const char alphabet[] = {' ', '\t', '\r', '\n', 'a'};
    const std::vector<SaveTransform> transforms = EveryTransform();
    std::vector<TransformStream> streams(8);
    for (std::size_t k = 0; k < streams.size(); ++k) {
        ASSERT_TRUE(streams[k].Allocate(k < 7 ? static_cast<std::uint32_t>(k + 1) : 4096));
    }
    int failures = 0;
    for (std::size_t length = 0; length <= 6; ++length) {
        std::size_t count = 1;
        for (std::size_t k = 0; k < length; ++k) {
            count *= 5;
        }
        for (std::size_t index = 0; index < count; ++index) {
            std::string content;
            for (std::size_t rest = index, k = 0; k < length; ++k, rest /= 5) {
                content += alphabet[rest % 5];
            }
            for (const SaveTransform& t : transforms) {
                const std::string expected = Reference(content, t);
                for (TransformStream& stream : streams) {
                    Content source(content);
                    bool changed = false;
                    const std::string got = Streamed(stream, source, t, changed);
                    if ((got != expected || changed != (expected != content)) && ++failures <= 10) {
                        ADD_FAILURE()
                            << Named(t) << ", pieces of " << stream.PieceSize() << ": ["
                            << Spelled(content) << "] gave [" << Spelled(got) << "], changed "
                            << changed << "; expected [" << Spelled(expected) << "]";
                    }
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

std::string Blanks(std::size_t size) {
    std::string blanks(size, ' ');
    for (std::size_t k = 0; k < size; k += 3) {
        blanks[k] = '\t';
    }
    return blanks;
}

// A run held across many pieces is read again once, in chunks no larger than a piece, where it
// stays, and never where it goes. Each run that stays is ended by the content's last byte.
TEST(TransformStreamTest, LongHeldRunsAreReadAgainOnlyWhereTheyStay) {
    std::string mixed;
    for (int k = 0; k < 2000; ++k) {
        mixed += " \t\r\n\r\n\n \r";
    }
    const SaveTransform trim{LineEndingMode::Default, true, FinalNewline::Leave};
    const SaveTransform unixRemove{LineEndingMode::Unix, true, FinalNewline::Remove};
    const SaveTransform windowsRemove{LineEndingMode::Windows, true, FinalNewline::Remove};
    const SaveTransform remove{LineEndingMode::Windows, false, FinalNewline::Remove};
    const struct {
        std::string content;
        SaveTransform transform;
        bool stays;
    } rows[] = {
        {"x" + Blanks(10000) + "y", trim, true},
        {"x" + Blanks(10000), trim, false},
        {"x" + Blanks(10000) + "\r\ny", trim, false},
        {"x" + mixed + "y", unixRemove, true},
        {"x" + mixed + "y", windowsRemove, true},
        {"x" + mixed + "  ", windowsRemove, false},
        {"x" + std::string(5000, '\n') + "y", remove, true},
        {"x" + std::string(5000, '\n'), remove, false},
    };
    for (std::uint32_t pieceSize : {7u, 4096u}) {
        TransformStream stream;
        ASSERT_TRUE(stream.Allocate(pieceSize));
        for (const auto& row : rows) {
            Content source(row.content);
            bool changed = false;
            const std::string got = Streamed(stream, source, row.transform, changed);
            const std::string what = Named(row.transform) + ", pieces of " +
                                     std::to_string(pieceSize) + ", " +
                                     std::to_string(row.content.size()) + " bytes";
            EXPECT_TRUE(got == Reference(row.content, row.transform)) << what;
            // The run starts after the x; the piece that holds the byte after it takes the rest.
            const std::size_t after = row.content.size() - 1;
            EXPECT_EQ(source.reread_, row.stays ? after / pieceSize * pieceSize - 1 : 0) << what;
            EXPECT_LE(source.largestReread_, pieceSize) << what;
        }
    }
}

// Pieces long enough for the vector loops and for trimming in chunks, with blanks and breaks
// dense enough that piece and chunk ends fall in their runs, and a CR LF, blanks before it, at
// every 32 KiB.
TEST(TransformStreamTest, LongContentComesOutAsTheWholeTransform) {
    std::string content(300000, 'x');
    unsigned seed = 2027;
    const char alphabet[] = {' ', '\t', '\r', '\n', 'a', 'b', ' ', '\n'};
    for (char& c : content) {
        seed = seed * 1103515245u + 12345u;
        c = alphabet[(seed >> 16) % 8];
    }
    for (std::size_t at = 32 << 10; at + 1 < content.size(); at += 32 << 10) {
        content.replace(at - 4, 5, "a  \r\n");
    }
    for (const SaveTransform& t : EveryTransform()) {
        const std::string expected = Reference(content, t);
        for (std::uint32_t pieceSize : {15u, 16u, 17u, 4096u, 65537u, 1u << 20}) {
            TransformStream stream;
            ASSERT_TRUE(stream.Allocate(pieceSize));
            Content source(content);
            bool changed = false;
            EXPECT_TRUE(Streamed(stream, source, t, changed) == expected)
                << Named(t) << ", pieces of " << pieceSize;
            EXPECT_EQ(changed, expected != content) << Named(t) << ", pieces of " << pieceSize;
        }
    }
}

std::size_t WorkingSet() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.WorkingSetSize;
}

// 100 MiB of spaces in pieces of a save's size: dropped at the end without a second look, or
// given after all when a letter follows, in chunks; no allocation, and the working set stays
// where it was.
TEST(TransformStreamTest, AHundredMebibytesOfSpacesPassInFixedMemory) {
    constexpr std::uint64_t kSpaces = 100ull << 20;
    const SaveTransform t{LineEndingMode::Unix, true, FinalNewline::Insert};
    TransformStream stream;
    ASSERT_TRUE(stream.Allocate(eolwise::kPieceSize));
    const struct {
        std::string tail;
        std::uint64_t given;
        std::string end;
        std::uint64_t reread;
    } rows[] = {
        {"", 0, "", 0},
        {"x", kSpaces + 2, "x\n", kSpaces},
        {"\r\n", 1, "\n", 0},
    };
    for (const auto& row : rows) {
        Content source(kSpaces, ' ', row.tail);
        std::uint64_t given = 0;
        bool spaces = true;
        std::string end;
        const std::size_t before = WorkingSet();
        std::size_t most = before;
        const TransformStream::Sink sink = [&](const unsigned char* bytes, std::uint32_t count) {
            given += count;
            for (std::uint32_t k = 0; k < count; ++k) {
                if (bytes[k] != ' ') {
                    end += static_cast<char>(bytes[k]);
                } else {
                    spaces = spaces && end.empty();
                }
            }
            most = std::max(most, WorkingSet());
        };
        g_allocations = 0;
        g_counting = true;
        stream.Start(t, source, sink);
        for (;;) {
            const std::uint32_t read = source.Hand(stream.Piece(), stream.PieceSize());
            stream.Take(read);
            if (read < stream.PieceSize()) {
                break;
            }
        }
        stream.Finish();
        g_counting = false;
        most = std::max(most, WorkingSet());
        const std::string what = "100 MiB of spaces, then [" + Spelled(row.tail) + "]";
        EXPECT_EQ(g_allocations, 0) << what;
        EXPECT_EQ(given, row.given) << what;
        EXPECT_EQ(end, row.end) << what;
        EXPECT_TRUE(spaces) << what;
        EXPECT_EQ(source.reread_, row.reread) << what;
        EXPECT_LE(source.largestReread_, 64u << 10) << what;
        EXPECT_LT(most - before, 16u << 20)
            << what << ": the working set rose by " << most - before;
    }
}

// Files as editors check them after a save: read from a file a piece at a time, written to
// another, each held-back run read again from the first.
class TransformStreamFileTest : public ::testing::Test {
protected:
    std::string Saved(const std::string& content, const SaveTransform& t, std::uint32_t pieceSize) {
        EXPECT_TRUE(WriteWholeFile(from_, content));
        TransformStream stream;
        EXPECT_TRUE(stream.Allocate(pieceSize));
        File from;
        from.Open(from_.c_str(), File::modeRead);
        File to;
        to.Open(to_.c_str(), File::modeCreate | File::modeWrite);
        eolwise::FileContentSource source(from, 0);
        const TransformStream::Sink sink = [&to](const unsigned char* bytes, std::uint32_t count) {
            to.Write(bytes, count);
        };
        stream.Start(t, source, sink);
        for (;;) {
            const std::uint32_t read = from.Read(stream.Piece(), stream.PieceSize());
            stream.Take(read);
            if (read < stream.PieceSize()) {
                break;
            }
        }
        stream.Finish();
        to.Close();
        from.Close();
        return ReadWholeFile(to_);
    }

    ScratchFolder folder_{"eolwise-transform-stream-test"};
    std::string from_ = folder_ / "from.c";
    std::string to_ = folder_ / "to.c";
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    const std::regex lineBreak("\r\n|\r|\n");
    std::copy(std::sregex_token_iterator(text.begin(), text.end(), lineBreak, -1),
              std::sregex_token_iterator(), std::back_inserter(lines));
    return lines;
}

const char kSource[] = "#include <stdio.h>  \r\n"
                       "\t\r\n"
                       "int main(void) {\t \n"
                       "    printf(\"a  \\n\");   \r"
                       "    return 0;\r\n"
                       "}        \r\n"
                       "    \r\n"
                       "\t\t";

TEST_F(TransformStreamFileTest, TrimmedFilesHaveNoLineEndingInABlank) {
    const std::regex blankAtEnd("[ \t]$");
    for (const SaveTransform& t : EveryTransform()) {
        if (!t.trimTrailingWhitespace) {
            continue;
        }
        for (std::uint32_t pieceSize : {3u, 1u << 20}) {
            const std::string saved = Saved(kSource, t, pieceSize);
            for (const std::string& line : Lines(saved)) {
                EXPECT_FALSE(std::regex_search(line, blankAtEnd))
                    << Named(t) << ", pieces of " << pieceSize << ": [" << Spelled(line) << "]";
            }
            EXPECT_EQ(saved, Reference(kSource, t)) << Named(t) << ", pieces of " << pieceSize;
        }
    }
}

// A file of one line gets one line break when it has none, whichever the endings, or keeps
// none; the one it has is left alone.
TEST_F(TransformStreamFileTest, AOneLineFileEndsWithOneLineBreakOrNone) {
    const struct {
        std::string content;
        SaveTransform transform;
        std::string saved;
    } rows[] = {
        {"int x;", {LineEndingMode::Unix, false, FinalNewline::Insert}, "int x;\n"},
        {"int x;", {LineEndingMode::Windows, false, FinalNewline::Insert}, "int x;\r\n"},
        {"int x;", {LineEndingMode::Default, false, FinalNewline::Insert}, "int x;\r\n"},
        {"int x;  ", {LineEndingMode::Default, true, FinalNewline::Insert}, "int x;\r\n"},
        {"int x;\n", {LineEndingMode::Default, false, FinalNewline::Insert}, "int x;\n"},
        {"int x;\r\n\r\n\n", {LineEndingMode::Default, false, FinalNewline::Remove}, "int x;"},
        {"int x; \n \t\n", {LineEndingMode::Unix, true, FinalNewline::Remove}, "int x;"},
        {"int x;", {LineEndingMode::Windows, true, FinalNewline::Remove}, "int x;"},
        {"int x;\rint y;",
         {static_cast<LineEndingMode>(7), false, FinalNewline::Insert},
         "int x;\rint y;\r"},
    };
    for (const auto& row : rows) {
        for (std::uint32_t pieceSize : {2u, 1u << 20}) {
            EXPECT_EQ(Saved(row.content, row.transform, pieceSize), row.saved)
                << Named(row.transform) << ", pieces of " << pieceSize << ": ["
                << Spelled(row.content) << "]";
        }
    }
}

} // namespace
