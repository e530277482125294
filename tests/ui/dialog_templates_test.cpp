// The two dialog templates as the module carries them, read back byte by byte: standard
// templates (not the extended form), with every style, position, size, id, class and text.

#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A class or text field: an ordinal is written "#n".
struct Item {
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    WORD id;
    std::string windowClass;
    std::string text;
    WORD extraBytes;
};

struct Template {
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    std::string menu;
    std::string windowClass;
    std::string caption;
    WORD pointSize;
    std::string font;
    std::vector<Item> items;
};

class Reader {
public:
    Reader(const BYTE* data, DWORD size) : data_(data), size_(size) {}

    bool Ok() const { return ok_; }
    WORD Word() {
        WORD value = 0;
        Take(&value, sizeof(value));
        return value;
    }
    DWORD Dword() {
        DWORD value = 0;
        Take(&value, sizeof(value));
        return value;
    }
    short Short() { return static_cast<short>(Word()); }
    std::string String() {
        std::string text;
        for (WORD c = Word(); ok_ && c != 0; c = Word()) {
            text += c < 0x80 ? static_cast<char>(c) : '?';
        }
        return text;
    }
    // An ordinal (0xFFFF, n), nothing (0) or a string.
    std::string NameOrOrdinal() {
        const WORD first = Word();
        if (first == 0xFFFF) {
            return "#" + std::to_string(Word());
        }
        if (first == 0) {
            return "";
        }
        offset_ -= sizeof(WORD);
        return String();
    }
    void AlignDword() { offset_ = (offset_ + 3) & ~3u; }

private:
    void Take(void* out, DWORD bytes) {
        if (offset_ + bytes > size_) {
            ok_ = false;
            return;
        }
        std::memcpy(out, data_ + offset_, bytes);
        offset_ += bytes;
    }

    const BYTE* data_;
    DWORD size_;
    DWORD offset_ = 0;
    bool ok_ = true;
};

bool LoadTemplate(int id, Template& out) {
    const HRSRC resource = FindResourceExA(nullptr, RT_DIALOG, MAKEINTRESOURCEA(id),
                                           MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (resource == nullptr) {
        return false;
    }
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, resource)));
    Reader reader(data, SizeofResource(nullptr, resource));
    out.style = reader.Dword();
    out.exStyle = reader.Dword();
    const WORD count = reader.Word();
    out.x = reader.Short();
    out.y = reader.Short();
    out.cx = reader.Short();
    out.cy = reader.Short();
    out.menu = reader.NameOrOrdinal();
    out.windowClass = reader.NameOrOrdinal();
    out.caption = reader.String();
    if (out.style & DS_SETFONT) {
        out.pointSize = reader.Word();
        out.font = reader.String();
    }
    for (WORD i = 0; i < count && reader.Ok(); ++i) {
        reader.AlignDword();
        Item item = {};
        item.style = reader.Dword();
        item.exStyle = reader.Dword();
        item.x = reader.Short();
        item.y = reader.Short();
        item.cx = reader.Short();
        item.cy = reader.Short();
        item.id = reader.Word();
        item.windowClass = reader.NameOrOrdinal();
        item.text = reader.NameOrOrdinal();
        item.extraBytes = reader.Word();
        out.items.push_back(item);
    }
    return reader.Ok();
}

std::string Hex(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof(text), "%08lX", static_cast<unsigned long>(value));
    return text;
}

constexpr DWORD kDialogStyle = 0x80C800C0;
const std::string kButton = "#128";
const std::string kStatic = "#130";

void ExpectTemplate(int id, const Template& expected) {
    SCOPED_TRACE("dialog " + std::to_string(id));
    Template got = {};
    ASSERT_TRUE(LoadTemplate(id, got)) << "no readable template " << id << " in language 1033";
    EXPECT_EQ(got.style, expected.style) << "got " << Hex(got.style);
    EXPECT_EQ(got.exStyle, 0u);
    EXPECT_EQ(got.x, expected.x);
    EXPECT_EQ(got.y, expected.y);
    EXPECT_EQ(got.cx, expected.cx);
    EXPECT_EQ(got.cy, expected.cy);
    EXPECT_EQ(got.menu, "") << "no menu";
    EXPECT_EQ(got.windowClass, "") << "the default dialog class";
    EXPECT_EQ(got.caption, expected.caption);
    EXPECT_EQ(got.pointSize, expected.pointSize);
    EXPECT_EQ(got.font, expected.font);
    ASSERT_EQ(got.items.size(), expected.items.size());
    for (size_t i = 0; i < got.items.size(); ++i) {
        SCOPED_TRACE("control " + std::to_string(i + 1));
        const Item& g = got.items[i];
        const Item& e = expected.items[i];
        EXPECT_EQ(g.style, e.style) << "got " << Hex(g.style) << ", expected " << Hex(e.style);
        EXPECT_EQ(g.exStyle, 0u);
        EXPECT_EQ(g.x, e.x);
        EXPECT_EQ(g.y, e.y);
        EXPECT_EQ(g.cx, e.cx);
        EXPECT_EQ(g.cy, e.cy);
        EXPECT_EQ(g.id, e.id);
        EXPECT_EQ(g.windowClass, e.windowClass);
        EXPECT_EQ(g.text, e.text);
        EXPECT_EQ(g.extraBytes, 0u);
    }
}

TEST(DialogTemplatesTest, OptionsDialogIsTemplate129) {
    ExpectTemplate(
        IDD_OPTIONS,
        {kDialogStyle,
         0,
         0,
         0,
         200,
         174,
         "",
         "",
         "Eolwise",
         8,
         "MS Sans Serif",
         {
             {0x50020009, 0, 7, 7, 133, 12, 1007, kButton, "&Default (Do Nothing)", 0},
             {0x50000009, 0, 7, 20, 133, 12, 1005, kButton, "&Unix Format (Remove CR)", 0},
             {0x50000009, 0, 7, 33, 133, 12, 1006, kButton, "&Windows Format (CR+LF)", 0},
             {0x50030000, 0, 179, 7, 14, 14, 1004, kButton, "?", 0},
             {0x50020000, 0, 7, 52, 186, 31, 0xFFFF, kStatic,
              "In Unix format, end of lines are marked by line feeds (LF) only. In this mode, "
              "all carriage returns (CR) are removed from the source on save.",
              0},
             {0x50020000, 0, 7, 84, 186, 17, 0xFFFF, kStatic,
              "In Windows format, lines are terminated by CR and LF.", 0},
             {0x50020000, 0, 7, 102, 186, 23, 0xFFFF, kStatic,
              "In the third option, the add-in does nothing, and DevStudio does its default save.",
              0},
             {0x50020000, 0, 7, 127, 186, 39, 0xFFFF, kStatic,
              "After stripping the characters, DevStudio will prompt to reload the changed file. "
              "To reload automatically, select Tools | Options | Editor, and check \"Automatic "
              "reload of externally modified files\".",
              0},
         }});
}

TEST(DialogTemplatesTest, AboutDialogIsTemplate130) {
    ExpectTemplate(
        IDD_ABOUT,
        {kDialogStyle,
         0,
         0,
         0,
         197,
         82,
         "",
         "",
         "About Eolwise",
         8,
         "MS Sans Serif",
         {
             {0x5000000E, 0, 8, 7, 21, 20, 0xFFFF, kStatic, "#129", 0},
             {0x50020000, 0, 42, 7, 147, 10, 0xFFFF, kStatic, "Eolwise Add-in for Visual Studio",
              0},
             {0x50020000, 0, 42, 20, 147, 20, 0xFFFF, kStatic,
              "Convert a file when it is saved to Unix (LF only) or Windows (CR+LF) text format.",
              0},
             {0x50020000, 0, 42, 40, 39, 10, 0xFFFF, kStatic, "Version:", 0},
             {0x50020000, 0, 42, 54, 147, 10, 0xFFFF, kStatic, "A. N. Author", 0},
             {0x50020002, 0, 121, 64, 68, 10, 1003, kStatic, "http://example.com", 0},
             {0x50020000, 0, 42, 64, 79, 10, 1002, kStatic, "eolwise@example.com", 0},
             {0x50020000, 0, 85, 40, 53, 10, 1001, kStatic, "1.00.0", 0},
         }});
}

} // namespace
