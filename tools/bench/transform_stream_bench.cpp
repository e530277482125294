#include "transform_stream_bench.h"

#include "convert/content_pieces.h"
#include "convert/file_content_source.h"
#include "convert/line_ending_transforms.h"
#include "convert/rewrite_file.h"
#include "convert/transform_stream.h"
#include "framework/file.h"
#include "sample_text.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Buffer = std::vector<unsigned char>;
using eolwise::FinalNewline;
using eolwise::LineEndingMode;
using eolwise::SaveTransform;
using eolwise::TransformStream;
using framework::File;

constexpr std::size_t kSize = 64 << 20;

// The sample text with two blanks before every line break, cut to kSize: the most a source file
// plausibly gives the trimming to do.
Buffer WithBlanksAtLineEnds(const Buffer& text) {
    Buffer out;
    out.reserve(kSize + 2);
    for (std::size_t k = 0; k < text.size() && out.size() < kSize; ++k) {
        if (text[k] == '\n' && (k == 0 || text[k - 1] != '\r')) {
            out.push_back(' ');
            out.push_back('\t');
        } else if (text[k] == '\r') {
            out.push_back(' ');
            out.push_back(' ');
        }
        out.push_back(text[k]);
    }
    out.resize(kSize);
    return out;
}

// The sample text with the blanks before its line breaks gone, as a file trimmed at an earlier
// save comes back: most of what a save with trimming on sees.
Buffer Trimmed(const Buffer& text) {
    Buffer out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c == '\r' || c == '\n') {
            while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) {
                out.pop_back();
            }
        }
        out.push_back(c);
    }
    return out;
}

class MemoryContent final : public eolwise::EarlierContent {
public:
    explicit MemoryContent(const Buffer& text) : text_(text) {}
    void Reread(std::uint64_t offset, unsigned char* buffer, std::uint32_t count) override {
        std::memcpy(buffer, text_.data() + offset, count);
    }

private:
    const Buffer& text_;
};

// The pieces copied in as a read would, each one's output copied out as a write would.
void BareInMemory(const Buffer& text, LineEndingMode endings, unsigned char* piece,
                  unsigned char* output, Buffer& to) {
    const auto transform =
        endings == LineEndingMode::Unix ? eolwise::ConvertToUnix : eolwise::ConvertToWindows;
    std::size_t given = 0;
    for (std::size_t at = 0; at < text.size(); at += eolwise::kPieceSize) {
        const auto n = static_cast<std::uint32_t>(
            std::min<std::size_t>(eolwise::kPieceSize, text.size() - at));
        std::memcpy(piece, text.data() + at, n);
        if (endings == LineEndingMode::Default) {
            std::memcpy(to.data() + given, piece, n);
            given += n;
            continue;
        }
        const std::uint32_t made = transform(piece, n, output);
        std::memcpy(to.data() + given, output, made);
        given += made;
    }
}

std::uint64_t StreamInMemory(TransformStream& stream, const Buffer& text, const SaveTransform& t,
                             Buffer& to) {
    MemoryContent content(text);
    std::size_t given = 0;
    const TransformStream::Sink sink = [&](const unsigned char* bytes, std::uint32_t count) {
        std::memcpy(to.data() + given, bytes, count);
        given += count;
    };
    stream.Start(t, content, sink);
    for (std::size_t at = 0;; at += stream.PieceSize()) {
        const auto n =
            static_cast<std::uint32_t>(std::min<std::size_t>(stream.PieceSize(), text.size() - at));
        std::memcpy(stream.Piece(), text.data() + at, n);
        stream.Take(n);
        if (n < stream.PieceSize()) {
            break;
        }
    }
    stream.Finish();
    return given;
}

// The loop that a rewrite runs: pieces read from one file, the output written to another.
void Stream(TransformStream& stream, File& from, File& to, const SaveTransform& t) {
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
}

void StreamFileToFile(TransformStream& stream, const std::string& fromPath,
                      const std::string& toPath, const SaveTransform& t) {
    File from;
    from.Open(fromPath.c_str(), File::modeRead);
    File to;
    to.Open(toPath.c_str(), File::modeCreate | File::modeWrite);
    Stream(stream, from, to, t);
}

// The content pieces' own pass: from, from where it stands, converted into to.
void BareConvert(eolwise::ContentPieces& pieces, File& from, LineEndingMode endings, File& to) {
    pieces.Convert(from, from.GetLength(), SaveTransform{endings},
                   [&to](const eolwise::ContentPieces::Piece& piece) {
                       to.Write(piece.output, piece.outputCount);
                       return true;
                   });
}

void BareFileToFile(eolwise::ContentPieces& pieces, const std::string& fromPath,
                    const std::string& toPath, LineEndingMode endings) {
    File from;
    from.Open(fromPath.c_str(), File::modeRead);
    File to;
    to.Open(toPath.c_str(), File::modeCreate | File::modeWrite);
    BareConvert(pieces, from, endings, to);
}

// A save's file steps around the conversion: the document copied in pieces to a new file, the
// copy flushed, the document emptied and the copy's conversion written into it, the document
// flushed, the copy deleted. convert writes the conversion of from into to.
void SaveSteps(const std::string& documentPath, const std::string& copyPath, unsigned char* piece,
               const std::function<void(File& from, File& to)>& convert) {
    File document;
    document.Open(documentPath.c_str(), File::modeReadWrite);
    File copy;
    copy.Open(copyPath.c_str(), File::modeCreate | File::modeNoReplace | File::modeReadWrite);
    for (;;) {
        const std::uint32_t read = document.Read(piece, eolwise::kPieceSize);
        copy.Write(piece, read);
        if (read < eolwise::kPieceSize) {
            break;
        }
    }
    copy.Flush();
    document.SeekToBegin();
    document.SetEndHere();
    copy.SeekToBegin();
    convert(copy, document);
    document.Flush();
    copy.Close();
    document.Close();
    DeleteFileA(copyPath.c_str());
}

bool WriteWhole(const std::string& path, const Buffer& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

double Rate(std::size_t bytes, double seconds) {
    return static_cast<double>(bytes) / seconds / 1e6;
}

} // namespace

bool MeasureTransformStream(const std::string& folder, int repetitions, Figures& figures) {
    const Buffer crlfText = MakeSampleText(kSize, "\r\n", kSeed);
    const Buffer lfText = MakeSampleText(kSize, "\n", kSeed);
    const Buffer blankText = WithBlanksAtLineEnds(crlfText);
    const Buffer trimmedText = Trimmed(crlfText);
    const Buffer smallText(crlfText.begin(), crlfText.begin() + (4 << 10));
    const struct {
        const char* label;
        const char* key;
        const Buffer* text;
        LineEndingMode endings;
        bool save;
    } cases[] = {
        {"Unix, CR LF text", "unix", &crlfText, LineEndingMode::Unix, true},
        {"Unix, CR LF text trimmed before", "unix_trimmed", &trimmedText, LineEndingMode::Unix,
         true},
        {"Windows, LF text", "windows", &lfText, LineEndingMode::Windows, false},
        {"Default, CR LF text", "default", &crlfText, LineEndingMode::Default, true},
        {"Default, CR LF text trimmed before", "default_trimmed", &trimmedText,
         LineEndingMode::Default, false},
        {"Unix, every line with blanks", "unix_blanks", &blankText, LineEndingMode::Unix, false},
        {"Unix, 4 KiB of CR LF text", "unix_small", &smallText, LineEndingMode::Unix, true},
    };
    TransformStream stream;
    eolwise::ContentPieces pieces;
    Buffer piece(eolwise::kPieceSize);
    Buffer output(2 * eolwise::kPieceSize);
    Buffer to(2 * kSize + 2);
    if (!stream.Allocate(eolwise::kPieceSize) || !pieces.Allocate(eolwise::kPieceSize, ~0ull)) {
        std::fprintf(stderr, "no memory for the pieces\n");
        return false;
    }
    const std::string fromPath = folder + "\\stream_from.txt";
    const std::string toPath = folder + "\\stream_to.txt";
    const std::string copyPath = folder + "\\stream_copy.txt";
    std::printf("The transform stream over 64 MiB of sample text (and 4 KiB) in pieces of %u KiB, "
                "medians of %d rounds (the saves: three times that) that run each in turn; MB = "
                "10^6 bytes of input. In memory, from file to file, and as a save's file steps "
                "with their flushes (copy, flush, convert back over the document, flush). Bare: "
                "the SIMD transform alone (in memory), else ContentPieces::Convert; off: the "
                "stream with the endings alone; on: with trimming and the final line break "
                "(insert, or remove); rewrite: RewriteFile itself, beside the bare save steps\n",
                eolwise::kPieceSize >> 10, repetitions);
    for (const auto& c : cases) {
        const SaveTransform off{c.endings, false, FinalNewline::Leave};
        const SaveTransform on{c.endings, true, FinalNewline::Insert};
        const SaveTransform remove{c.endings, true, FinalNewline::Remove};
        const std::vector<double> memory = MedianSecondsInTurn(
            repetitions, [] {},
            {[&] { BareInMemory(*c.text, c.endings, piece.data(), output.data(), to); },
             [&] { StreamInMemory(stream, *c.text, off, to); },
             [&] { StreamInMemory(stream, *c.text, on, to); },
             [&] { StreamInMemory(stream, *c.text, remove, to); }});
        if (!WriteWhole(fromPath, *c.text)) {
            std::fprintf(stderr, "cannot write %s\n", fromPath.c_str());
            return false;
        }
        bool failed = false;
        const auto guarded = [&failed](const std::function<void()>& run) {
            try {
                run();
            } catch (...) {
                failed = true;
            }
        };
        const std::vector<double> files = MedianSecondsInTurn(
            repetitions, [] {},
            {[&] { guarded([&] { BareFileToFile(pieces, fromPath, toPath, c.endings); }); },
             [&] { guarded([&] { StreamFileToFile(stream, fromPath, toPath, off); }); },
             [&] { guarded([&] { StreamFileToFile(stream, fromPath, toPath, on); }); },
             [&] { guarded([&] { StreamFileToFile(stream, fromPath, toPath, remove); }); }});
        std::vector<double> saves;
        std::vector<double> rewrites;
        if (c.save) {
            const auto prepare = [&] {
                DeleteFileA(copyPath.c_str());
                failed = !WriteWhole(fromPath, *c.text) || failed;
            };
            const auto save = [&](const std::function<void(File&, File&)>& convert) {
                guarded([&] { SaveSteps(fromPath, copyPath, piece.data(), convert); });
            };
            // Three times as many rounds, as the other saves get: the disk's flushes vary most.
            saves = MedianSecondsInTurn(
                3 * repetitions, prepare,
                {[&] {
                     save([&](File& from, File& to) { BareConvert(pieces, from, c.endings, to); });
                 },
                 [&] { save([&](File& from, File& to) { Stream(stream, from, to, off); }); },
                 [&] { save([&](File& from, File& to) { Stream(stream, from, to, on); }); },
                 [&] { save([&](File& from, File& to) { Stream(stream, from, to, remove); }); }});
            // The add-in's own save, its journal beside the document, where the endings alone
            // change the file: a save that changes nothing writes nothing.
            if (c.endings != LineEndingMode::Default) {
                const eolwise::JournalPlace place = BenchPlace(folder + "\\");
                const auto rewrite = [&](const SaveTransform& t) {
                    PrintReport(eolwise::RewriteFile(fromPath.c_str(), t, place));
                };
                rewrites = MedianSecondsInTurn(3 * repetitions, prepare,
                                               {[&] {
                                                    save([&](File& from, File& to) {
                                                        BareConvert(pieces, from, c.endings, to);
                                                    });
                                                },
                                                [&] { rewrite(off); }, [&] { rewrite(on); },
                                                [&] { rewrite(remove); }});
            }
        }
        DeleteFileA(fromPath.c_str());
        DeleteFileA(toPath.c_str());
        DeleteFileA(copyPath.c_str());
        if (failed) {
            std::fprintf(stderr, "a file-to-file run failed\n");
            return false;
        }
        const char* const where[] = {"memory", "files", "save", "rewrite"};
        const std::vector<double>* const times[] = {&memory, &files, &saves, &rewrites};
        for (int k = 0; k < 4; ++k) {
            const std::vector<double>& m = *times[k];
            if (m.empty()) {
                continue;
            }
            const std::string key = std::string("stream.") + c.key + "." + where[k] + ".";
            figures.Add(key + "bare", Rate(c.text->size(), m[0]));
            figures.Add(key + "off", Rate(c.text->size(), m[1]));
            figures.Add(key + "on", Rate(c.text->size(), m[2]));
            figures.Add(key + "remove", Rate(c.text->size(), m[3]));
            figures.Add(key + "on_over_off", m[2] / m[1]);
            figures.Add(key + "off_over_bare", m[1] / m[0]);
            std::printf("%-29s %-6s bare %8.1f MB/s  off %8.1f MB/s  on %8.1f MB/s  remove "
                        "%8.1f MB/s   on/off %5.3f  remove/off %5.3f  off/bare %5.3f\n",
                        c.label, where[k], Rate(c.text->size(), m[0]), Rate(c.text->size(), m[1]),
                        Rate(c.text->size(), m[2]), Rate(c.text->size(), m[3]), m[2] / m[1],
                        m[3] / m[1], m[1] / m[0]);
        }
    }
    std::printf("\n");
    return true;
}
