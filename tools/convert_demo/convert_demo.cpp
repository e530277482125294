// Shows the line-ending transforms on a file (or a built-in sample): the line breaks it holds,
// and what each mode would make of it. The file itself is only read.
#include "convert/line_ending_transforms.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The three kinds are disjoint: the CR and LF of a pair are not counted again as lone ones.
struct LineBreaks {
    std::size_t crlf = 0;
    std::size_t lf = 0;
    std::size_t cr = 0;
};

// A CR looks one byte ahead and takes a following LF with it, so CR CR LF counts as one lone CR
// and one CR LF. A CR in the last position is a lone one.
LineBreaks Count(const std::vector<unsigned char>& bytes) {
    LineBreaks counts;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            ++counts.crlf;
            ++i;
        } else if (bytes[i] == '\n') {
            ++counts.lf;
        } else if (bytes[i] == '\r') {
            ++counts.cr;
        }
    }
    return counts;
}

void Print(const char* label, const std::vector<unsigned char>& bytes) {
    const LineBreaks c = Count(bytes);
    std::printf("  %-8s %8zu bytes  CR LF %6zu  LF %6zu  lone CR %6zu\n", label, bytes.size(),
                c.crlf, c.lf, c.cr);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<unsigned char> input;
    if (argc > 1) {
        // Binary mode keeps the runtime from turning CR LF into LF before the breaks are counted.
        std::ifstream file(argv[1], std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
        input.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        std::printf("%s\n", argv[1]);
    } else {
        // Holds every kind of break in 33 bytes: three CR LF, one LF and one lone CR, the last
        // from the doubled CR near the end.
        const std::string sample = "int main()\r\n{\n    return 0;\r\n}\r\r\n";
        input.assign(sample.begin(), sample.end());
        std::printf("built-in sample\n");
    }

    // Twice the input is enough even if every byte is an LF that becomes CR LF.
    std::vector<unsigned char> output(2 * input.size());
    const auto n = static_cast<std::uint32_t>(input.size());
    Print("saved", input);
    output.resize(eolwise::ConvertToUnix(input.data(), n, output.data()));
    Print("Unix", output);
    // The Unix result shrank the buffer to its own length, so it has to grow again before the next
    // conversion writes into it. Both conversions start from input, not from each other's output.
    output.resize(2 * input.size());
    output.resize(eolwise::ConvertToWindows(input.data(), n, output.data()));
    Print("Windows", output);
    return 0;
}
