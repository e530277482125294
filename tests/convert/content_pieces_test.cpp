#include "convert/binary_content.h"
#include "convert/content_pieces.h"
#include "convert/line_ending_transforms.h"
#include "framework/fault_injection.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using eolwise::ContentPieces;
using eolwise::LineEndingMode;
using framework::File;

std::string Spelled(const std::string& bytes) {
    std::string text;
    for (char c : bytes) {
        text += c == '\r'   ? "CR "
                : c == '\n' ? "LF "
                : c == '\0' ? "NUL "
                            : std::string(1, c) + " ";
    }
    return text.empty() ? "(empty)" : text;
}

// One transform of the whole content, as the rewrite did when it held all of it.
std::string Whole(const std::string& content, LineEndingMode mode) {
    std::string output(2 * content.size(), '\0');
    const auto* input = reinterpret_cast<const unsigned char*>(content.data());
    const auto n = static_cast<std::uint32_t>(content.size());
    auto* out = reinterpret_cast<unsigned char*>(&output[0]);
    output.resize(mode == LineEndingMode::Unix ? eolwise::ConvertToUnix(input, n, out)
                                               : eolwise::ConvertToWindows(input, n, out));
    return output;
}

class ContentPiecesTest : public ::testing::Test {
protected:
    // What Convert writes of content, read a piece of pieceSize bytes at a time.
    std::string Converted(const std::string& content, std::uint32_t pieceSize,
                          LineEndingMode mode) {
        EXPECT_TRUE(WriteWholeFile(from_, content));
        return Converted(pieceSize, mode);
    }

    // The same for the content that from_ holds. The pass says whether its output differs.
    std::string Converted(std::uint32_t pieceSize, LineEndingMode mode) {
        ContentPieces pieces;
        // Pieces of pieceSize whatever the content's size.
        EXPECT_TRUE(pieces.Allocate(pieceSize, ~0ull));
        File from;
        from.Open(from_.c_str(), File::modeRead);
        File to;
        to.Open(to_.c_str(), File::modeCreate | File::modeWrite);
        const ContentPieces::Passed passed =
            pieces.Convert(from, from.GetLength(), eolwise::SaveTransform{mode},
                           [&](const ContentPieces::Piece& piece) {
                               to.Write(piece.output, piece.outputCount);
                               return true;
                           });
        to.Close();
        from.Close();
        const std::string output = ReadWholeFile(to_);
        EXPECT_EQ(passed.differs, output != ReadWholeFile(from_))
            << "pieces of " << pieceSize << ": [" << Spelled(ReadWholeFile(from_)) << "]";
        EXPECT_EQ(passed.written, output.size());
        return output;
    }

    ScratchFolder folder_{"eolwise-pieces-test"};
    std::string from_ = folder_ / "from.txt";
    std::string to_ = folder_ / "to.txt";
};

// Every content of up to five bytes of a, CR and LF, cut into pieces of one to five bytes: CR at
// every place around a piece's end, CR CR LF across one, LF first in a piece, a piece that ends
// with the file and one more read that finds nothing.
TEST_F(ContentPiecesTest, EveryShortContentComesOutAsOneWholeTransform) {
    const char alphabet[] = {'a', '\r', '\n'};
    for (std::size_t length = 0; length <= 5; ++length) {
        std::size_t count = 1;
        for (std::size_t k = 0; k < length; ++k) {
            count *= 3;
        }
        for (std::size_t index = 0; index < count; ++index) {
            std::string content;
            for (std::size_t rest = index, k = 0; k < length; ++k, rest /= 3) {
                content += alphabet[rest % 3];
            }
            ASSERT_TRUE(WriteWholeFile(from_, content));
            for (LineEndingMode mode : {LineEndingMode::Unix, LineEndingMode::Windows}) {
                const std::string expected = Whole(content, mode);
                for (std::uint32_t pieceSize = 1; pieceSize <= 5; ++pieceSize) {
                    const std::string got = Converted(pieceSize, mode);
                    ASSERT_EQ(got, expected)
                        << "mode " << static_cast<int>(mode) << ", pieces of " << pieceSize << ": ["
                        << Spelled(content) << "] gave [" << Spelled(got) << "], expected ["
                        << Spelled(expected) << "]";
                }
            }
        }
    }
}

// Pieces long enough for the vector loops, with CR LF and CR CR LF packed densely enough that
// piece ends fall on them.
TEST_F(ContentPiecesTest, LongContentComesOutAsOneWholeTransform) {
    std::string content(200000, 'x');
    unsigned seed = 2024;
    for (char& c : content) {
        seed = seed * 1103515245u + 12345u;
        const unsigned pick = (seed >> 16) % 8;
        c = pick < 2 ? '\r' : pick < 4 ? '\n' : static_cast<char>('a' + pick);
    }
    for (LineEndingMode mode : {LineEndingMode::Unix, LineEndingMode::Windows}) {
        const std::string expected = Whole(content, mode);
        for (std::uint32_t pieceSize : {15u, 16u, 17u, 4096u, 65537u, 1u << 20}) {
            EXPECT_TRUE(Converted(content, pieceSize, mode) == expected)
                << "mode " << static_cast<int>(mode) << ", pieces of " << pieceSize;
        }
    }
}

TEST_F(ContentPiecesTest, AModeWithoutATransformWritesTheContentAsRead) {
    const std::string content = "a\r\nb\nc\r";
    for (std::uint32_t pieceSize : {1u, 2u, 3u, 100u}) {
        EXPECT_EQ(Converted(content, pieceSize, static_cast<LineEndingMode>(7)), content)
            << "pieces of " << pieceSize;
    }
}

int g_reads = 0;

bool CountReads(framework::FaultSite site) {
    g_reads += site == framework::FaultSite::Read ? 1 : 0;
    return false;
}

// A pass reads no more than the content holds, and none past the piece at which its sink stops
// it: here the first one with a NUL, as the save's copy pass does.
TEST_F(ContentPiecesTest, APassReadsWhatTheContentHoldsUpToWhereItsSinkStops) {
    const struct {
        std::string content;
        bool holdsNul;
        int reads;
    } rows[] = {
        {"", false, 0},
        {"abcdefghij", false, 3},
        {"abcdefgh", false, 2},
        {std::string("abcdefgh\0j", 10), true, 3},
        {std::string("ab\0defghij", 10), true, 1},
        {std::string("abcd\0fghij", 10), true, 2},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(WriteWholeFile(from_, row.content));
        ContentPieces pieces;
        ASSERT_TRUE(pieces.Allocate(4, row.content.size()));
        File file;
        file.Open(from_.c_str(), File::modeRead);
        std::string passedOn;
        g_reads = 0;
        const framework::FaultHook previous = framework::SetFaultHook(CountReads);
        const ContentPieces::Passed passed = pieces.Convert(
            file, row.content.size(), eolwise::SaveTransform{},
            [&](const ContentPieces::Piece& piece) {
                if (eolwise::IsBinaryContent(piece.input, piece.inputCount)) {
                    return false;
                }
                passedOn.append(reinterpret_cast<const char*>(piece.input), piece.inputCount);
                return true;
            });
        framework::SetFaultHook(previous);
        const std::size_t nul = row.content.find('\0');
        const std::size_t expected = row.holdsNul ? nul / 4 * 4 : row.content.size();
        EXPECT_EQ(passedOn, row.content.substr(0, expected))
            << "passed on of [" << Spelled(row.content) << "]";
        EXPECT_EQ(passed.stopped, row.holdsNul) << "[" << Spelled(row.content) << "]";
        EXPECT_EQ(g_reads, row.reads) << "pieces read of [" << Spelled(row.content) << "]";
    }
}

// A pass that needs to know only whether the output differs converts no piece after the one
// that shows it does, and still reads the whole content.
TEST_F(ContentPiecesTest, APassForWhetherItDiffersStopsConvertingOnceItDoes) {
    const std::string content = "ab\r\ncd\r\nef";
    ASSERT_TRUE(WriteWholeFile(from_, content));
    ContentPieces pieces;
    ASSERT_TRUE(pieces.Allocate(3, content.size()));
    File file;
    file.Open(from_.c_str(), File::modeRead);
    std::vector<std::uint32_t> outputs;
    std::string input;
    const ContentPieces::Passed passed = pieces.Convert(
        file, content.size(), eolwise::SaveTransform{LineEndingMode::Unix},
        [&](const ContentPieces::Piece& piece) {
            outputs.push_back(piece.outputCount);
            input.append(reinterpret_cast<const char*>(piece.input), piece.inputCount);
            return true;
        },
        ContentPieces::Output::UntilItDiffers);
    EXPECT_EQ(input, content);
    EXPECT_TRUE(passed.differs);
    // "ab" (its CR held back), then "\ncd" of "\r\ncd": it differs; nothing converted after.
    EXPECT_EQ(outputs, (std::vector<std::uint32_t>{2, 3, 0, 0}));
}

// Where the output may come out longer (a final line break inserted, Windows endings), the
// growth is reserved before the document is written, so a pass for whether it differs still
// gives the output's length, unless the bytes dropped so far make up for any growth to come.
TEST_F(ContentPiecesTest, APassForWhetherItDiffersKnowsTheLengthWhereTheOutputIsLonger) {
    using eolwise::FinalNewline;
    using eolwise::SaveTransform;
    const struct {
        std::string content;
        SaveTransform transform;
        bool whole; // every piece converted
    } rows[] = {
        {"ab\ncd", {LineEndingMode::Unix, false, FinalNewline::Insert}, true},
        {"ab \r\ncd", {LineEndingMode::Default, false, FinalNewline::Insert}, true},
        {"a\nb", {LineEndingMode::Windows, false, FinalNewline::Insert}, true},
        // A blank dropped at once, then a CR LF added at the end: one byte longer.
        {"a \r\nb", {LineEndingMode::Default, true, FinalNewline::Insert}, true},
        {"a\nb\r\nc", {LineEndingMode::Windows, true, FinalNewline::Leave}, true},
        {"a  \r\nb  \r\nc  \r\nd", {LineEndingMode::Unix, true, FinalNewline::Insert}, false},
        {"a\r\nb\r\nc\r\nd\r\ne", {LineEndingMode::Unix, false, FinalNewline::Remove}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("[" + Spelled(row.content) + "]");
        ASSERT_TRUE(WriteWholeFile(from_, row.content));
        ContentPieces pieces;
        ASSERT_TRUE(pieces.Allocate(3, row.content.size()));
        const auto pass = [&](ContentPieces::Output wanted) {
            File file;
            file.Open(from_.c_str(), File::modeRead);
            return pieces.Convert(
                file, row.content.size(), row.transform,
                [](const ContentPieces::Piece&) { return true; }, wanted);
        };
        const ContentPieces::Passed whole = pass(ContentPieces::Output::Whole);
        const ContentPieces::Passed quick = pass(ContentPieces::Output::UntilItDiffers);
        EXPECT_TRUE(whole.whole);
        EXPECT_EQ(quick.differs, whole.differs);
        EXPECT_EQ(quick.whole, row.whole);
        if (quick.whole) {
            EXPECT_EQ(quick.written, whole.written);
        } else {
            EXPECT_LE(whole.written, row.content.size());
        }
    }
}

// A small content's pieces take no more memory than it holds; a large one's, a piece's.
TEST_F(ContentPiecesTest, MemoryIsSizedToTheContent) {
    const struct {
        std::uint64_t content;
        std::uint32_t piece;
    } rows[] = {{0, 1}, {4096, 4096}, {1 << 20, 1 << 20}, {5ull << 30, 1 << 20}};
    for (const auto& row : rows) {
        ContentPieces pieces;
        ASSERT_TRUE(pieces.Allocate(1 << 20, row.content));
        EXPECT_EQ(pieces.pieceSize(), row.piece) << "for " << row.content << " bytes";
    }
}

} // namespace
