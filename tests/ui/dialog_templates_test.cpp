// The two dialog templates as the module carries them, read back from the resource: what the
// dialogs' code relies on (the ids it addresses, their classes, the radio group, the styles that
// change behaviour), not the wording or the layout, which the dialog tests see on screen.

#include "about_texts.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// A class or text field: an ordinal is written "#n".
struct Item {
    DWORD style;
    short y;  // the top, in dialog units
    short cy; // the height
    WORD id;
    std::string windowClass;
    std::string text;
};

struct Template {
    bool extended;
    DWORD style;
    std::string menu;
    std::string windowClass;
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
    // The extended form starts with its version and signature instead of the style.
    out.extended = out.style == 0xFFFF0001;
    if (out.extended) {
        return true;
    }
    reader.Dword(); // extended style
    const WORD count = reader.Word();
    for (int i = 0; i < 4; ++i) {
        reader.Short(); // position and size
    }
    out.menu = reader.NameOrOrdinal();
    out.windowClass = reader.NameOrOrdinal();
    reader.String(); // caption
    if (out.style & DS_SETFONT) {
        reader.Word();   // point size
        reader.String(); // font
    }
    for (WORD i = 0; i < count && reader.Ok(); ++i) {
        reader.AlignDword();
        Item item = {};
        item.style = reader.Dword();
        reader.Dword(); // extended style
        reader.Short(); // left
        item.y = reader.Short();
        reader.Short(); // width
        item.cy = reader.Short();
        item.id = reader.Word();
        item.windowClass = reader.NameOrOrdinal();
        item.text = reader.NameOrOrdinal();
        reader.Word(); // creation data size
        out.items.push_back(item);
    }
    return reader.Ok();
}

std::string Hex(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof(text), "%08lX", static_cast<unsigned long>(value));
    return text;
}

const std::string kButton = "#128";
const std::string kStatic = "#130";
constexpr WORD kNoId = 0xFFFF;

Template Load(int id) {
    Template dialog = {};
    EXPECT_TRUE(LoadTemplate(id, dialog)) << "no readable template " << id << " in language 1033";
    return dialog;
}

const Item* Find(const Template& dialog, WORD id) {
    const auto item = std::find_if(dialog.items.begin(), dialog.items.end(),
                                   [id](const Item& control) { return control.id == id; });
    return item != dialog.items.end() ? &*item : nullptr;
}

// Modal, captioned, with a close box and the template's font; the module's code reads both
// through the standard template.
TEST(DialogTemplatesTest, BothAreStandardModalDialogs) {
    constexpr DWORD kRequired = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    for (const int id : {IDD_OPTIONS, IDD_ABOUT}) {
        SCOPED_TRACE("dialog " + std::to_string(id));
        const Template dialog = Load(id);
        ASSERT_FALSE(dialog.extended) << "the extended template form";
        EXPECT_EQ(dialog.style & kRequired, kRequired) << "got " << Hex(dialog.style);
        EXPECT_EQ(dialog.style & (WS_CHILD | WS_VISIBLE), 0u) << "got " << Hex(dialog.style);
        EXPECT_EQ(dialog.menu, "") << "no menu";
        EXPECT_EQ(dialog.windowClass, "") << "the default dialog class";
        for (const Item& item : dialog.items) {
            EXPECT_EQ(item.style & (WS_CHILD | WS_VISIBLE),
                      static_cast<DWORD>(WS_CHILD | WS_VISIBLE))
                << "control " << item.id << ": got " << Hex(item.style);
        }
    }
}

// The ids the code addresses, each once and of the class it expects; everything else is a
// static without an id, which sends nothing the code would have to answer.
TEST(DialogTemplatesTest, OnlyTheControlsTheCodeAddressesHaveIds) {
    const struct {
        int dialog;
        std::vector<std::pair<WORD, std::string>> controls;
    } rows[] = {
        {IDD_OPTIONS,
         {{IDC_MODE_DEFAULT, kButton},
          {IDC_MODE_UNIX, kButton},
          {IDC_MODE_WINDOWS, kButton},
          {IDC_ABOUT_BUTTON, kButton},
          {IDC_FOLLOW_EDITORCONFIG, kButton},
          {IDC_FOLLOW_GIT, kButton}}},
        {IDD_ABOUT, {{IDC_VERSION, kStatic}, {IDC_MAIL_LINK, kStatic}, {IDC_WEB_LINK, kStatic}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("dialog " + std::to_string(row.dialog));
        const Template dialog = Load(row.dialog);
        std::set<WORD> expected;
        for (const auto& [id, windowClass] : row.controls) {
            expected.insert(id);
            const Item* item = Find(dialog, id);
            ASSERT_NE(item, nullptr) << "no control " << id;
            EXPECT_EQ(item->windowClass, windowClass) << "control " << id;
        }
        std::multiset<WORD> got;
        for (const Item& item : dialog.items) {
            if (item.id == kNoId) {
                EXPECT_EQ(item.windowClass, kStatic) << "a control without an id: " << item.text;
            } else {
                got.insert(item.id);
            }
        }
        EXPECT_EQ(got, std::multiset<WORD>(expected.begin(), expected.end()));
    }
}

// The mode is the radio index: Default, Unix, Windows in this order form one group, started by
// the first and ended by the next control that starts a group.
TEST(DialogTemplatesTest, TheModeRadioGroupHoldsTheThreeModesInOrder) {
    const Template dialog = Load(IDD_OPTIONS);
    const auto first = std::find_if(dialog.items.begin(), dialog.items.end(),
                                    [](const Item& item) { return item.id == IDC_MODE_DEFAULT; });
    ASSERT_NE(first, dialog.items.end());
    EXPECT_NE(first->style & WS_GROUP, 0u) << "the first radio button starts no group";
    std::vector<WORD> group;
    for (auto item = first; item != dialog.items.end(); ++item) {
        if (item != first && (item->style & WS_GROUP) != 0) {
            break;
        }
        EXPECT_EQ(item->style & BS_TYPEMASK, static_cast<DWORD>(BS_AUTORADIOBUTTON))
            << "control " << item->id << ": got " << Hex(item->style);
        group.push_back(item->id);
    }
    EXPECT_EQ(group, (std::vector<WORD>{IDC_MODE_DEFAULT, IDC_MODE_UNIX, IDC_MODE_WINDOWS}));
}

TEST(DialogTemplatesTest, TheAboutButtonIsAPushButtonInTheTabOrder) {
    const Item* button = Find(Load(IDD_OPTIONS), IDC_ABOUT_BUTTON);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->style & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON))
        << "got " << Hex(button->style);
    EXPECT_NE(button->style & WS_TABSTOP, 0u) << "got " << Hex(button->style);
}

// The check boxes toggle themselves before they report the click, and come after the "?" button,
// so that "?" keeps the focus the dialog opens with; a group of their own keeps them out of the
// radios' (arrow keys would move between them otherwise).
TEST(DialogTemplatesTest, TheRuleBoxesAreAutoCheckBoxesAfterTheAboutButton) {
    const Template dialog = Load(IDD_OPTIONS);
    const struct {
        WORD id;
        const char* text;
    } boxes[] = {
        {IDC_FOLLOW_EDITORCONFIG, "Follow .editorconfig files"},
        {IDC_FOLLOW_GIT, "Follow Git's line endings"},
    };
    for (const auto& row : boxes) {
        const Item* box = Find(dialog, row.id);
        ASSERT_NE(box, nullptr) << "no box " << row.text;
        EXPECT_EQ(box->style & BS_TYPEMASK, static_cast<DWORD>(BS_AUTOCHECKBOX))
            << row.text << ": got " << Hex(box->style);
        EXPECT_EQ(box->style & (WS_TABSTOP | WS_GROUP), static_cast<DWORD>(WS_TABSTOP | WS_GROUP))
            << row.text << ": got " << Hex(box->style);
        EXPECT_EQ(box->text, row.text);
    }
    const Item* editorConfig = Find(dialog, IDC_FOLLOW_EDITORCONFIG);
    const Item* git = Find(dialog, IDC_FOLLOW_GIT);
    EXPECT_GE(git->y, editorConfig->y + editorConfig->cy) << "the Git box is not under the other";
    std::vector<WORD> tabStops;
    for (const Item& item : dialog.items) {
        if ((item.style & WS_TABSTOP) != 0) {
            tabStops.push_back(item.id);
        }
    }
    EXPECT_EQ(tabStops,
              (std::vector<WORD>{IDC_ABOUT_BUTTON, IDC_FOLLOW_EDITORCONFIG, IDC_FOLLOW_GIT}));
}

// The links open the addresses they show. Without SS_NOTIFY a static lets the mouse through,
// so that the About box itself sees the hover and the click over them.
TEST(DialogTemplatesTest, TheAboutLinksShowTheirAddressesAndLetTheMouseThrough) {
    const Template dialog = Load(IDD_ABOUT);
    const std::pair<WORD, std::string> links[] = {
        {IDC_WEB_LINK, EOLWISE_WEB_ADDRESS},
        {IDC_MAIL_LINK, EOLWISE_MAIL_ADDRESS},
    };
    for (const auto& [id, address] : links) {
        const Item* link = Find(dialog, id);
        ASSERT_NE(link, nullptr) << "no link " << id;
        EXPECT_EQ(link->text, address) << "link " << id;
        EXPECT_EQ(link->style & SS_NOTIFY, 0u) << "link " << id << ": got " << Hex(link->style);
    }
}

TEST(DialogTemplatesTest, TheAboutPictureIsTheLargeToolbarGlyph) {
    const Template dialog = Load(IDD_ABOUT);
    const auto picture =
        std::find_if(dialog.items.begin(), dialog.items.end(),
                     [](const Item& item) { return (item.style & SS_TYPEMASK) == SS_BITMAP; });
    ASSERT_NE(picture, dialog.items.end()) << "no picture";
    EXPECT_EQ(picture->windowClass, kStatic);
    EXPECT_EQ(picture->text, "#" + std::to_string(IDB_TOOLBAR_LARGE));
}

} // namespace
