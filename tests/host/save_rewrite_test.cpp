#include "host/save_rewrite.h"

#include "fake_application.h"
#include "fake_document.h"
#include "rewrite_fixture.h"
#include "settings/git_attributes_setting.h"

#include <regex>

namespace {

using eolwise::LineEndingMode;
using eolwise::RewriteSavedDocument;
using fakes::FakeApplication;
using fakes::FakeDocument;
using framework::ComPtr;
using framework::NewObject;

// The setting as it ships, on; the folders of these tests hold no .editorconfig file.
constexpr bool kFollowRules = true;
constexpr bool kRulesOff = false;

// Git's rules, a setting of their own, stay off: these folders are in no repository, and
// Default mode with them on asks for the name.
class SaveRewriteTest : public RewriteFixture {
protected:
    void SetUp() override {
        RewriteFixture::SetUp();
        eolwise::FollowGitAttributes = false;
    }
    void TearDown() override {
        eolwise::FollowGitAttributes = true;
        RewriteFixture::TearDown();
    }

    const ComPtr<FakeApplication> application_ = NewObject<FakeApplication>();
};

TEST_F(SaveRewriteTest, EachModeRewritesTheSavedDocument) {
    const struct {
        LineEndingMode mode;
        std::string input;
        std::string expected;
        bool asked; // the document for its name
        bool rewritten;
    } rows[] = {
        {LineEndingMode::Default, "a\r\nb\nc", "a\r\nb\nc", false, false},
        {LineEndingMode::Unix, "a\r\nb\nc\r", "a\nb\nc\r", true, true},
        {LineEndingMode::Windows, "a\r\nb\nc\r", "a\r\nb\r\nc\r", true, true},
        // No transform: the content is the same, and nothing is written.
        {static_cast<LineEndingMode>(7), "a\r\nb\nc", "a\r\nb\nc", true, false},
    };
    for (const auto& row : rows) {
        const int mode = static_cast<int>(row.mode);
        const std::string path = Document("mode.txt", row.input);
        const auto document = NewObject<FakeDocument>(path);
        RewriteSavedDocument(application_.Get(), document.Get(), row.mode, kRulesOff);
        EXPECT_EQ(ReadWholeFile(path), row.expected) << "mode " << mode;
        EXPECT_EQ(LastWriteTime(path) != AsNumber(LongAgo()), row.rewritten)
            << "mode " << mode << ": the file was " << (row.rewritten ? "not " : "")
            << "written anew";
        EXPECT_EQ(document->calls()[fakes::kFullName], row.asked ? 1 : 0) << "mode " << mode;
        EXPECT_EQ(References(document.Get()), 1u) << "mode " << mode;
        EXPECT_TRUE(messages_.boxes().empty()) << "mode " << mode << ": " << MessageTexts();
    }
}

TEST_F(SaveRewriteTest, DefaultWithoutTheRulesAsksTheHostForNothing) {
    const std::string path = Document("a.txt", "a\nb");
    const auto saved = NewObject<FakeDocument>(path);
    const auto active = NewObject<FakeDocument>(path);
    application_->SetActiveDocument(active.Get());
    const LineEndingMode mode = LineEndingMode::Default;
    RewriteSavedDocument(application_.Get(), saved.Get(), mode, kRulesOff);
    RewriteSavedDocument(application_.Get(), nullptr, mode, kRulesOff);
    EXPECT_EQ(application_->calls().all(), 0);
    EXPECT_EQ(saved->calls().all(), 0);
    EXPECT_EQ(active->calls().all(), 0);
    EXPECT_EQ(LastWriteTime(path), AsNumber(LongAgo()));
}

// The rules need the document's name, and no more: with none for the file, nothing is written,
// so a name the code page can't hold is no reason for a message either.
TEST_F(SaveRewriteTest, DefaultWithTheRulesAsksOnlyForTheNameOfAFileNoRuleCovers) {
    const std::string folder = documents_.path();
    const std::wstring wideFolder(folder.begin(), folder.end());
    for (const std::wstring& path : {wideFolder + L"\\a.txt", wideFolder + L"\\\u4E2D.txt"}) {
        ASSERT_TRUE(WriteWholeFile(path, "a\nb"));
        const auto saved = NewObject<FakeDocument>(path);
        RewriteSavedDocument(application_.Get(), saved.Get(), LineEndingMode::Default,
                             kFollowRules);
        EXPECT_EQ(application_->calls().all(), 0);
        EXPECT_EQ(saved->calls()[fakes::kFullName], 1);
        // Slots 1 and 2 are AddRef and Release.
        EXPECT_EQ(saved->calls().all() - saved->calls()[1] - saved->calls()[2], 1)
            << "the document was asked for more than its name";
        EXPECT_EQ(References(saved.Get()), 1u);
        EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
        DeleteFileW(path.c_str());
    }
}

// A save of a background document, or Save All, names each saved document in turn: each is
// rewritten once, and the active document, which may hold unsaved edits, is left alone.
TEST_F(SaveRewriteTest, RewritesEachSavedDocumentOnceNotTheActiveOne) {
    const std::string activePath = Document("active.txt", "x\r\ny");
    const auto active = NewObject<FakeDocument>(activePath);
    application_->SetActiveDocument(active.Get());
    const LineEndingMode mode = LineEndingMode::Unix;
    // The rule drops one CR before each LF, so a second pass would show as a missing CR.
    const std::string saved = "a\r\r\nb";
    std::vector<std::string> paths;
    for (const char* name : {"one.txt", "two.txt", "three.txt"}) {
        paths.push_back(Document(name, saved));
    }
    for (const std::string& path : paths) {
        const auto document = NewObject<FakeDocument>(path);
        RewriteSavedDocument(application_.Get(), document.Get(), mode, kFollowRules);
        EXPECT_EQ(document->calls()[fakes::kFullName], 1) << path;
        EXPECT_EQ(References(document.Get()), 1u) << path;
    }
    for (const std::string& path : paths) {
        EXPECT_EQ(ReadWholeFile(path), "a\r\nb") << path << " not rewritten exactly once";
    }
    EXPECT_EQ(ReadWholeFile(activePath), "x\r\ny");
    EXPECT_EQ(LastWriteTime(activePath), AsNumber(LongAgo()));
    EXPECT_EQ(application_->calls()[fakes::kActiveDocument], 0);
    EXPECT_EQ(active->calls().all(), 0);
}

TEST_F(SaveRewriteTest, WithoutASavedDocumentTheActiveOneIsRewritten) {
    const std::string path = Document("active.txt", "a\nb");
    const auto active = NewObject<FakeDocument>(path);
    application_->SetActiveDocument(active.Get());
    const LineEndingMode mode = LineEndingMode::Windows;
    RewriteSavedDocument(application_.Get(), nullptr, mode, kFollowRules);
    EXPECT_EQ(ReadWholeFile(path), "a\r\nb");
    EXPECT_EQ(application_->calls()[fakes::kActiveDocument], 1);
    EXPECT_EQ(References(active.Get()), 1u) << "the active document was not released once";
    EXPECT_EQ(References(application_.Get()), 1u);
}

TEST_F(SaveRewriteTest, NothingHappensWithoutADocumentOrItsName) {
    const std::string path = Document("a.txt", "a\nb");
    const LineEndingMode mode = LineEndingMode::Windows;
    RewriteSavedDocument(application_.Get(), nullptr, mode, kFollowRules);
    EXPECT_EQ(application_->calls()[fakes::kActiveDocument], 1);
    RewriteSavedDocument(nullptr, nullptr, mode, kFollowRules);

    const auto failing = NewObject<FakeDocument>(path, E_FAIL);
    RewriteSavedDocument(application_.Get(), failing.Get(), mode, kFollowRules);
    const auto nameless = NewObject<FakeDocument>(path, S_OK, true);
    RewriteSavedDocument(application_.Get(), nameless.Get(), mode, kFollowRules);
    EXPECT_EQ(failing->calls()[fakes::kFullName], 1);
    EXPECT_EQ(nameless->calls()[fakes::kFullName], 1);
    EXPECT_EQ(References(failing.Get()), 1u);
    EXPECT_EQ(ReadWholeFile(path), "a\nb");
    EXPECT_EQ(LastWriteTime(path), AsNumber(LongAgo()));
    EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
}

// A name the ANSI code page can't hold exactly is not narrowed to a near one, which could be
// another file ("a.txt" for "\u0101.txt"): neither file is touched, and the user is told.
TEST_F(SaveRewriteTest, NameOutsideTheCodePageIsNotNarrowedToAnotherFile) {
    const std::string neighbour = Document("a.txt", "a\nb");
    const std::string folder = documents_.path();
    for (const wchar_t* name : {L"\\\u0101.txt", L"\\\u4E2D.txt"}) {
        messages_.clear();
        const std::wstring wide = std::wstring(folder.begin(), folder.end()) + name;
        ASSERT_TRUE(WriteWholeFile(wide, "x\ny"));
        const auto document = NewObject<FakeDocument>(wide);
        const LineEndingMode mode = LineEndingMode::Windows;
        RewriteSavedDocument(application_.Get(), document.Get(), mode, kFollowRules);
        ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
        EXPECT_NE(messages_.boxes()[0].text.find("code page"), std::string::npos) << MessageTexts();
        EXPECT_EQ(ReadWholeFile(neighbour), "a\nb");
        EXPECT_EQ(LastWriteTime(neighbour), AsNumber(LongAgo()));
        EXPECT_EQ(ReadWholeFile(wide), "x\ny");
        DeleteFileW(wide.c_str());
    }
}

// A host that switched the file functions to the OEM code page has them read narrow names in
// it, so the path is narrowed in that one: in the ANSI one, "caf\u00E9.txt" names the file
// "caf\u0398.txt" for them. A name the OEM code page can't hold is refused like any other.
TEST_F(SaveRewriteTest, PathIsNarrowedInTheCodePageOfTheFileFunctions) {
    wchar_t misread[2] = {};
    char ansi = 0;
    WideCharToMultiByte(CP_ACP, 0, L"\u00E9", 1, &ansi, 1, nullptr, nullptr);
    MultiByteToWideChar(CP_OEMCP, 0, &ansi, 1, misread, 1);
    ASSERT_EQ(misread[0], L'\u0398') << "the code pages here don't show the fault";

    const std::string folder = documents_.path() + "\\";
    const std::wstring wideFolder(folder.begin(), folder.end());
    const std::wstring neighbour = wideFolder + L"caf\u0398.txt";
    ASSERT_TRUE(WriteWholeFile(neighbour, "x\r\ny"));
    const struct {
        const char* label;
        const wchar_t* name;
        const char* expected;
        size_t messages;
    } rows[] = {
        {"e acute, in both code pages", L"caf\u00E9.txt", "a\nb", 0},
        {"euro sign, in the ANSI code page alone", L"\u20AC.txt", "a\r\nb", 1},
    };
    for (const auto& row : rows) {
        messages_.clear();
        const std::wstring path = wideFolder + row.name;
        ASSERT_TRUE(WriteWholeFile(path, "a\r\nb"));
        const auto document = NewObject<FakeDocument>(path);
        const LineEndingMode mode = LineEndingMode::Unix;
        SetFileApisToOEM();
        RewriteSavedDocument(application_.Get(), document.Get(), mode, kFollowRules);
        SetFileApisToANSI();
        const int character = row.name[0] == L'c' ? row.name[3] : row.name[0];
        EXPECT_EQ(ReadWholeFile(path), row.expected) << "U+" << std::hex << character;
        EXPECT_EQ(messages_.boxes().size(), row.messages) << MessageTexts();
        EXPECT_EQ(ReadWholeFile(neighbour), "x\r\ny")
            << "U+" << std::hex << character << ": the other file was rewritten";
        DeleteFileW(path.c_str());
    }
    DeleteFileW(neighbour.c_str());
}

// The copy fails: the message names the journal (not the document) and the error that the
// system gives for that copy, and nothing else changes. A document without a name is no file on
// a disk: nothing is said.
TEST_F(SaveRewriteTest, UncopyableDocumentIsReported) {
    const std::string missing = documents_ / "missing.txt";
    const std::string probe = documents_ / "probe";
    {
        const auto nameless = NewObject<FakeDocument>(std::string());
        RewriteSavedDocument(application_.Get(), nameless.Get(), LineEndingMode::Unix,
                             kFollowRules);
        EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
    }
    for (const std::string& path : {missing}) {
        messages_.clear();
        SetLastError(0);
        EXPECT_FALSE(CopyFileA(path.c_str(), probe.c_str(), FALSE));
        const DWORD expected = GetLastError();
        const auto document = NewObject<FakeDocument>(path);
        const LineEndingMode mode = LineEndingMode::Unix;
        RewriteSavedDocument(application_.Get(), document.Get(), mode, kFollowRules);
        ASSERT_EQ(messages_.boxes().size(), 1u) << "path '" << path << "': " << MessageTexts();
        const RecordedMessageBox& box = messages_.boxes()[0];
        std::smatch match;
        ASSERT_TRUE(std::regex_match(box.text, match,
                                     std::regex("Failed to copy to temporary file (.*) - error "
                                                "(-?[0-9]+)")))
            << box.text;
        EXPECT_TRUE(std::regex_search(match[1].str(),
                                      std::regex("\\\\Eolwise\\\\eol[0-9A-F]{1,4}\\.journal$")))
            << "journal path " << match[1] << ", expected one in the add-in's own folder";
        EXPECT_EQ(match[2].str(), std::to_string(expected)) << "path '" << path << "'";
        EXPECT_EQ(box.type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_FALSE(FileExists(missing));
    }
}

} // namespace
