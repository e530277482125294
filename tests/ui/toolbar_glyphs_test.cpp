// The toolbar glyphs as the module carries them: 4-bit bitmaps with the standard 16-colour
// palette, a black-outlined diskette on a light grey ground, placed where the host expects it.

#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Finds two bitmap resources in the running module and checks headers, palettes and pixels against
// a table of expectations. The test locks each resource and reads it through a view that copies
// nothing. Size and header come before the pixels, since the pixel reader takes its row width from
// that header. RGBQUAD runs blue, green, red, so {0, 128, 128, 0} at index 3 is olive.
constexpr RGBQUAD kStandardPalette[16] = {
    {0, 0, 0, 0},       {0, 0, 128, 0},   {0, 128, 0, 0},   {0, 128, 128, 0},
    {128, 0, 0, 0},     {128, 0, 128, 0}, {128, 128, 0, 0}, {192, 192, 192, 0},
    {128, 128, 128, 0}, {0, 0, 255, 0},   {0, 255, 0, 0},   {0, 255, 255, 0},
    {255, 0, 0, 0},     {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0},
};
constexpr int kBlack = 0;
constexpr int kOlive = 3;
constexpr int kLightGrey = 7;

struct Glyph {
    int id;
    int size;
    DWORD bytes; // header, palette and pixels
    RECT disk;   // the diskette's pixels, right and bottom exclusive
};

// A view of a packed bitmap: header, 16 palette entries, then rows, with no file header in front.
// It owns nothing, so the data must outlive it.
class GlyphImage {
public:
    explicit GlyphImage(const BYTE* data) : data_(data) {}
    const BITMAPINFOHEADER& Header() const {
        return *reinterpret_cast<const BITMAPINFOHEADER*>(data_);
    }
    const RGBQUAD* Palette() const {
        return reinterpret_cast<const RGBQUAD*>(data_ + sizeof(BITMAPINFOHEADER));
    }
    // Palette index of the pixel at x, y counted from the top left; the rows are stored
    // bottom-up.
    int Pixel(int x, int y) const {
        const int size = Header().biWidth;
        // Rows are padded to 32-bit words: 16 pixels take 8 bytes, 32 take 16.
        const int stride = ((size * 4 + 31) / 32) * 4;
        const BYTE* bits = data_ + sizeof(BITMAPINFOHEADER) + 16 * sizeof(RGBQUAD);
        // The width serves as the height too, so the bitmap must be square. At size 16, y = 0
        // reads stored row 15, and x = 5 falls in byte 2.
        const BYTE pair = bits[(size - 1 - y) * stride + x / 2];
        // The left pixel of a pair is in the high four bits.
        return x % 2 == 0 ? pair >> 4 : pair & 0x0F;
    }

private:
    const BYTE* data_;
};

TEST(ToolbarGlyphsTest, DiskettesOnLightGreyWithTheStandardPalette) {
    const Glyph glyphs[] = {
        {IDB_TOOLBAR_SMALL, 16, 40 + 64 + 128, {1, 1, 16, 15}},
        {IDB_TOOLBAR_LARGE, 32, 616, {5, 6, 26, 27}},
    };
    for (const Glyph& glyph : glyphs) {
        SCOPED_TRACE("bitmap " + std::to_string(glyph.id));
        const HRSRC resource = FindResourceExA(nullptr, RT_BITMAP, MAKEINTRESOURCEA(glyph.id),
                                               MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        ASSERT_NE(resource, nullptr);
        ASSERT_EQ(SizeofResource(nullptr, resource), glyph.bytes);
        const GlyphImage image(
            static_cast<const BYTE*>(LockResource(LoadResource(nullptr, resource))));
        const BITMAPINFOHEADER& header = image.Header();
        EXPECT_EQ(header.biSize, sizeof(BITMAPINFOHEADER));
        EXPECT_EQ(header.biWidth, glyph.size);
        EXPECT_EQ(header.biHeight, glyph.size) << "bottom-up rows";
        EXPECT_EQ(header.biPlanes, 1);
        EXPECT_EQ(header.biBitCount, 4);
        EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
        // Zero means the full palette for the bit depth, also 16 entries here.
        EXPECT_TRUE(header.biClrUsed == 0 || header.biClrUsed == 16) << header.biClrUsed;
        EXPECT_EQ(std::memcmp(image.Palette(), kStandardPalette, sizeof(kStandardPalette)), 0)
            << "the standard 16-colour palette in its usual order";

        const RECT& disk = glyph.disk;
        int olive = 0;
        for (int y = 0; y < glyph.size; ++y) {
            for (int x = 0; x < glyph.size; ++x) {
                const int pixel = image.Pixel(x, y);
                const POINT point = {x, y};
                // PtInRect excludes right and bottom: {1, 1, 16, 15} covers x 1 to 15 and y 1 to
                // 14.
                const bool onDisk = PtInRect(&disk, point) != FALSE;
                const bool onOutline = onDisk && (x == disk.left || x == disk.right - 1 ||
                                                  y == disk.top || y == disk.bottom - 1);
                if (!onDisk) {
                    EXPECT_EQ(pixel, kLightGrey) << "ground at " << x << "," << y;
                } else if (onOutline) {
                    EXPECT_EQ(pixel, kBlack) << "outline at " << x << "," << y;
                } else {
                    EXPECT_TRUE(pixel == kBlack || pixel == kOlive || pixel == kLightGrey)
                        << "colour " << pixel << " at " << x << "," << y;
                }
                olive += pixel == kOlive;
            }
        }
        // A wholly black or grey inside passes the checks above, so more than 32 of 256 pixels, or
        // 128 of 1024, must be olive.
        EXPECT_GT(olive, glyph.size * glyph.size / 8) << "an olive diskette";
    }
}

} // namespace
