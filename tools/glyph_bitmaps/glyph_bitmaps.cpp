// Writes the add-in's two toolbar glyphs as 4-bit bitmap files: a diskette whose label carries
// an M, 16x16 for the small toolbar and 32x32 for the large one (also the About box's picture).
//
//   glyph_bitmaps small.bmp large.bmp

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The standard 16-colour palette in its usual order, as red, green, blue.
// clang-format off
constexpr std::uint8_t kPalette[16][3] = {
    {0, 0, 0},       // black
    {128, 0, 0},     // maroon
    {0, 128, 0},     // green
    {128, 128, 0},   // olive
    {0, 0, 128},     // navy
    {128, 0, 128},   // purple
    {0, 128, 128},   // teal
    {192, 192, 192}, // silver
    {128, 128, 128}, // grey
    {255, 0, 0},     // red
    {0, 255, 0},     // lime
    {255, 255, 0},   // yellow
    {0, 0, 255},     // blue
    {255, 0, 255},   // fuchsia
    {0, 255, 255},   // aqua
    {255, 255, 255}, // white
};
// clang-format on

// Palette index of each character of the pictures.
int ColourIndex(char c) {
    switch (c) {
    case 'K':
        return 0; // black: outline and letter
    case 'o':
        return 3; // olive: the diskette's body
    case '.':
        return 7; // light grey: ground and label
    default:
        return -1;
    }
}

// 16x16: the diskette fills the field but for a one-pixel border at the top, left and bottom.
// clang-format off
const char* const kSmall[] = {
    "................",
    ".KKKKKKKKKKKKKKK",
    ".KoK.........KoK",
    ".KoK.K.....K.KoK",
    ".KoK.KK...KK.KoK",
    ".KoK.K.K.K.K.KoK",
    ".KoK.K..K..K.KoK",
    ".KoK.K.....K.KoK",
    ".KoK.........KoK",
    ".KooKKKKKKKKKooK",
    ".KoooooooooooooK",
    ".KoooKKKKKKKoooK",
    ".KoooKoKKKoKoooK",
    ".KoooKoKKKoKoooK",
    ".KKKKKKKKKKKKKKK",
    "................",
};
// clang-format on

// 32x32: the diskette spans the 21x21 pixels from column 5, row 6.
// clang-format off
const char* const kLarge[] = {
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    ".....KKKKKKKKKKKKKKKKKKKKK......",
    ".....KooK.............KooK......",
    ".....KooK.............KooK......",
    ".....KooK..KK.....KK..KooK......",
    ".....KooK..KKK...KKK..KooK......",
    ".....KooK..KKKK.KKKK..KooK......",
    ".....KooK..KK.KKK.KK..KooK......",
    ".....KooK..KK..K..KK..KooK......",
    ".....KooK..KK.....KK..KooK......",
    ".....KooK..KK.....KK..KooK......",
    ".....KooK.............KooK......",
    ".....KoooKKKKKKKKKKKKKoooK......",
    ".....KoooooooooooooooooooK......",
    ".....KoooooKKKKKKKKKoooooK......",
    ".....KoooooKoooKKKoKoooooK......",
    ".....KoooooKoooKKKoKoooooK......",
    ".....KoooooKoooKKKoKoooooK......",
    ".....KoooooKoooKKKoKoooooK......",
    ".....KoooooKoooKKKoKoooooK......",
    ".....KoooooKoooKKKoKoooooK......",
    ".....KKKKKKKKKKKKKKKKKKKKK......",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
};
// clang-format on

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// A bitmap file: file header, BITMAPINFOHEADER, palette, then the rows bottom-up, two pixels
// a byte with the left one in the high nibble, each row padded to four bytes.
bool MakeBitmap(const char* const* rows, int size, std::vector<std::uint8_t>& out) {
    const std::uint32_t stride = ((size * 4 + 31) / 32) * 4;
    const std::uint32_t pixelBytes = stride * size;
    const std::uint32_t offset = 14 + 40 + 16 * 4;

    out.push_back('B');
    out.push_back('M');
    PutLe(out, offset + pixelBytes, 4);
    PutLe(out, 0, 4);
    PutLe(out, offset, 4);

    PutLe(out, 40, 4);   // biSize
    PutLe(out, size, 4); // biWidth
    PutLe(out, size, 4); // biHeight: positive, bottom-up
    PutLe(out, 1, 2);    // biPlanes
    PutLe(out, 4, 2);    // biBitCount
    PutLe(out, 0, 4);    // biCompression: BI_RGB
    PutLe(out, pixelBytes, 4);
    PutLe(out, 0, 4);  // biXPelsPerMeter
    PutLe(out, 0, 4);  // biYPelsPerMeter
    PutLe(out, 16, 4); // biClrUsed
    PutLe(out, 0, 4);  // biClrImportant

    for (const auto& colour : kPalette) {
        out.push_back(colour[2]);
        out.push_back(colour[1]);
        out.push_back(colour[0]);
        out.push_back(0);
    }

    for (int y = size - 1; y >= 0; --y) {
        const std::string row = rows[y];
        if (static_cast<int>(row.size()) != size) {
            std::fprintf(stderr, "glyph_bitmaps: row %d is %zu wide, expected %d\n", y, row.size(),
                         size);
            return false;
        }
        std::vector<std::uint8_t> packed(stride, 0);
        for (int x = 0; x < size; ++x) {
            const int index = ColourIndex(row[x]);
            if (index < 0) {
                std::fprintf(stderr, "glyph_bitmaps: unknown colour '%c' at %d,%d\n", row[x], x, y);
                return false;
            }
            packed[x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
        }
        out.insert(out.end(), packed.begin(), packed.end());
    }
    return true;
}

bool WriteBitmap(const char* path, const char* const* rows, int size) {
    std::vector<std::uint8_t> bytes;
    if (!MakeBitmap(rows, size, bytes)) {
        return false;
    }
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "glyph_bitmaps: cannot write %s\n", path);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: glyph_bitmaps small.bmp large.bmp\n");
        return 2;
    }
    static_assert(sizeof(kSmall) / sizeof(kSmall[0]) == 16, "the small glyph has 16 rows");
    static_assert(sizeof(kLarge) / sizeof(kLarge[0]) == 32, "the large glyph has 32 rows");
    const bool ok = WriteBitmap(argv[1], kSmall, 16) && WriteBitmap(argv[2], kLarge, 32);
    return ok ? 0 : 1;
}
