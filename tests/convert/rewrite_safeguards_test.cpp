// The rewritten document stays the same file: its index, links, rights, attributes and name, and
// nobody else's hold on it or write to it is run over.
#include "convert/rewrite_file.h"
#include "framework/worker_thread.h"

#include "fault_plan.h"
#include "rewrite_fixture.h"

#include <sddl.h>

#include <atomic>

namespace {

using eolwise::LineEndingMode;

bool SetDacl(const std::string& path, const char* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
        return false;
    }
    const BOOL set = SetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    return set != FALSE;
}

// Appends bytes to the file the way another program would: open, write, close.
bool Append(const std::string& path, const std::string& bytes) {
    const HANDLE file =
        CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const BOOL ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

// The names of the files in folder, as the folder spells them.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& path : FilesIn(folder)) {
        names.push_back(path.substr(folder.size() + 1));
    }
    return names;
}

using RewriteSafeguardsTest = RewriteFixture;

constexpr DWORD kHiddenSystemArchive =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// The file's index as its volume knows it, and how many names it has.
struct Identity {
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
    DWORD links = 0;
};

Identity IdentityOf(const std::string& path) {
    Identity identity;
    const HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION information;
    if (file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &information)) {
        identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh,
                    information.nFileIndexLow, information.nNumberOfLinks};
    }
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    return identity;
}

// The document stays the very file it was: its index, its second name (a hard link, which sees
// the conversion too), owner-only rights and hidden + system + archive, through a rewrite that
// succeeds with the copy in either place, and through one whose write fails and that puts the
// saved content back whole.
TEST_F(RewriteSafeguardsTest, TheDocumentStaysTheSameFile) {
    const struct {
        const char* name;
        bool beside;
        bool failWrite;
        const char* expected;
    } rows[] = {
        {"converted", false, false, "a\nb\n"},
        {"converted, copy beside", true, false, "a\nb\n"},
        {"write fails", false, true, "a\r\nb\r\n"},
        {"write fails, copy beside", true, true, "a\r\nb\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        place_.folder = journalFolder_ + "\\";
        if (row.beside) {
            WithoutJournalFolder();
        }
        FaultPlan plan;
        if (row.failWrite) {
            plan.failAt = DocumentWrite(
                CleanRun(Document("secret.txt", "a\r\nb\r\n"), LineEndingMode::Unix, place_));
        }
        messages_.clear();
        const std::string path = Document("secret.txt", "a\r\nb\r\n");
        const std::string other = documents_ / "other name.txt";
        DeleteFileA(other.c_str());
        ASSERT_TRUE(CreateHardLinkA(other.c_str(), path.c_str(), nullptr)) << GetLastError();
        ASSERT_TRUE(SetDacl(path, "D:P(A;;FA;;;BA)"));
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), kHiddenSystemArchive));
        const std::string dacl = DaclOf(path);
        const Identity before = IdentityOf(path);
        ASSERT_EQ(before.links, 2u);
        {
            FaultScope faults(plan);
            Save(path.c_str(), eolwise::SaveTransform{LineEndingMode::Unix}, place_);
        }
        EXPECT_EQ(ReadWholeFile(path), row.expected) << MessageTexts();
        EXPECT_EQ(ReadWholeFile(other), row.expected) << "the other name";
        const Identity after = IdentityOf(path);
        EXPECT_TRUE(after.volume == before.volume && after.high == before.high &&
                    after.low == before.low)
            << "file index " << after.high << ":" << after.low << ", was " << before.high << ":"
            << before.low;
        EXPECT_EQ(after.links, 2u) << "names of the file";
        EXPECT_EQ(DaclOf(path), dacl);
        EXPECT_EQ(GetFileAttributesA(path.c_str()), kHiddenSystemArchive);
        EXPECT_EQ(messages_.boxes().size(), row.failWrite ? 1u : 0u) << MessageTexts();
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(other.c_str());
    }
}

// A host that spells the name otherwise than the folder does (letter case): the file keeps the
// folder's spelling.
TEST_F(RewriteSafeguardsTest, TheNameKeepsItsSpellingOnDisk) {
    for (const char* spelled : {"MAIN.CPP", "Main.Cpp"}) {
        const std::string path = Document("main.cpp", "int main()\r\n");
        Save((documents_ / spelled).c_str(), eolwise::SaveTransform{LineEndingMode::Unix}, place_);
        const std::vector<std::string> names = NamesIn(documents_.path());
        ASSERT_EQ(names.size(), 1u) << spelled;
        EXPECT_EQ(names[0], "main.cpp") << "spelled " << spelled;
        EXPECT_EQ(ReadWholeFile(path), "int main()\n") << spelled;
    }
    EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
}

// Another program has the document open, sharing nothing, or sharing it for reading or for
// everything (as editors and indexers do): it is not rewritten, and the user is told.
TEST_F(RewriteSafeguardsTest, ADocumentHeldByAnotherProgramIsLeftAsSaved) {
    for (DWORD sharing : {DWORD{0}, DWORD{FILE_SHARE_READ},
                          DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
        SCOPED_TRACE("sharing " + std::to_string(sharing));
        messages_.clear();
        const std::string path = Document("held.txt", "a\nb\n");
        const HANDLE other = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, sharing,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(other, INVALID_HANDLE_VALUE);
        Save(path.c_str(), eolwise::SaveTransform{LineEndingMode::Windows}, place_);
        CloseHandle(other);
        ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
        EXPECT_EQ(messages_.boxes()[0].text,
                  "The file " + path +
                      " is in use by another program. It was left as saved, without conversion.");
        EXPECT_EQ(ReadWholeFile(path), "a\nb\n");
        EXPECT_EQ(LastWriteTime(path), AsNumber(LongAgo()));
    }
}

// While the document is held, from before its copy to the end of its rewrite, another program
// can neither write it nor delete it: what is converted is what was copied.
TEST_F(RewriteSafeguardsTest, NoOtherProgramWritesTheDocumentWhileItIsHeld) {
    const struct {
        const char* name;
        std::function<bool(const std::string&)> change;
    } rows[] = {
        {"appending", [](const std::string& path) { return Append(path, "c\n"); }},
        {"writing anew", [](const std::string& path) { return WriteWholeFile(path, "x\ny\n"); }},
        {"deleting", [](const std::string& path) { return DeleteFileA(path.c_str()) != FALSE; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        messages_.clear();
        const std::string path = Document("busy.txt", "a\nb\n");
        bool changed = false;
        FaultPlan plan;
        plan.onEach = [&](FaultSite site, int) {
            if (site == FaultSite::Flush || site == FaultSite::Truncate) {
                changed = row.change(path) || changed;
            }
        };
        {
            FaultScope faults(plan);
            Save(path.c_str(), eolwise::SaveTransform{LineEndingMode::Windows}, place_);
        }
        EXPECT_FALSE(changed) << "another program changed the held document";
        EXPECT_EQ(ReadWholeFile(path), "a\r\nb\r\n");
        EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
    }
}

// A thread appends a line every millisecond or so, the way a logging program does (open, append,
// close, and again when the file is busy or gone for a moment), while the document is saved over
// and over: no line is lost, and once the writer is done a last save converts the whole file.
TEST_F(RewriteSafeguardsTest, NoLineOfAWriterAtWorkIsLost) {
    // Large enough that reading the copy for NUL bytes gives the writer time to write.
    constexpr int kSaved = 200000;
    std::string saved;
    for (int i = 0; i < kSaved; ++i) {
        saved += "saved " + std::to_string(i) + "\n";
    }
    const std::string path = Document("log.txt", saved);
    constexpr int kLines = 400;
    std::atomic<bool> done{false};
    framework::WorkerThread writer([&] {
        for (int i = 0; i < kLines; ++i) {
            while (!Append(path, "written " + std::to_string(i) + "\n")) {
                Sleep(0);
            }
            Sleep(1);
        }
        done.store(true);
    });
    int saves = 0;
    while (!done.load()) {
        Save(path.c_str(), eolwise::SaveTransform{LineEndingMode::Windows}, place_);
        ++saves;
    }
    writer.Join();
    const std::size_t interrupted = messages_.boxes().size();
    for (const RecordedMessageBox& box : messages_.boxes()) {
        EXPECT_TRUE(box.text.find("is in use by another program") != std::string::npos ||
                    box.text.find("was changed by another program") != std::string::npos)
            << box.text;
    }
    messages_.clear();
    Save(path.c_str(), eolwise::SaveTransform{LineEndingMode::Windows}, place_);
    EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
    std::string expected;
    for (int i = 0; i < kSaved; ++i) {
        expected += "saved " + std::to_string(i) + "\r\n";
    }
    for (int i = 0; i < kLines; ++i) {
        expected += "written " + std::to_string(i) + "\r\n";
    }
    const std::string got = ReadWholeFile(path);
    EXPECT_TRUE(got == expected) << got.size() << " bytes, expected " << expected.size() << "; "
                                 << saves << " saves, " << interrupted << " left as they were";
}

// A save that the host reports again from inside the first one's message (its window lets the
// host's messages in) runs once the first is over: the lock is released before the box shows.
TEST_F(RewriteSafeguardsTest, ASaveReportedFromAnotherOnesMessageIsConverted) {
    const std::string held = Document("held.txt", "a\nb\n");
    const std::string second = Document("second.txt", "c\nd\n");
    const HANDLE other = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    bool nested = false;
    messages_.onShow([&] {
        if (!nested) {
            nested = true;
            Save(second.c_str(), eolwise::SaveTransform{LineEndingMode::Windows}, place_);
        }
    });
    Save(held.c_str(), eolwise::SaveTransform{LineEndingMode::Windows}, place_);
    CloseHandle(other);
    ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
    EXPECT_EQ(ReadWholeFile(second), "c\r\nd\r\n");
    EXPECT_EQ(ReadWholeFile(held), "a\nb\n");
}

// A document whose name the code page can't hold exactly is reached by its short name: the very
// file is converted under its own name, and no other is touched (here "Anotes.txt", a near
// spelling of "\u0100notes.txt").
TEST_F(RewriteSafeguardsTest, ADocumentWhoseNameTheCodePageLacksIsConvertedByItsShortName) {
    const std::wstring folder(documents_.path().begin(), documents_.path().end());
    const std::string neighbour = UserFile(documents_ / "Anotes.txt", "c\r\nd\r\n");
    for (const wchar_t* name : {L"\u041F\u0451\u0442\u0440 notes.txt", L"\u0100notes.txt"}) {
        messages_.clear();
        const std::wstring wide = folder + L"\\" + name;
        // The folder's own clean-up can't name it.
        const struct Removed {
            const std::wstring& path;
            ~Removed() { DeleteFileW(path.c_str()); }
        } removed{wide};
        ASSERT_TRUE(WriteWholeFile(wide, "a\r\nb\r\n"));
        wchar_t shortPath[MAX_PATH] = {};
        ASSERT_NE(GetShortPathNameW(wide.c_str(), shortPath, MAX_PATH), 0u);
        char narrow[MAX_PATH] = {};
        BOOL inexact = FALSE;
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, shortPath, -1, narrow, sizeof narrow,
                            nullptr, &inexact);
        ASSERT_FALSE(inexact) << "no short name the code page holds";
        Save(narrow, eolwise::SaveTransform{LineEndingMode::Unix}, place_);
        EXPECT_EQ(ReadWholeFile(wide), "a\nb\n");
        EXPECT_EQ(ReadWholeFile(neighbour), "c\r\nd\r\n");
        EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
    }
}

// A host that has the file functions read names in the OEM code page: the messages, which
// message boxes read in the ANSI one, still name the document as it is spelled.
TEST_F(RewriteSafeguardsTest, MessagesOfAnOemHostNameTheDocumentAsSpelled) {
    const std::wstring wide =
        std::wstring(documents_.path().begin(), documents_.path().end()) + L"\\caf\u00E9.txt";
    const auto narrowed = [&](UINT codePage) {
        char narrow[MAX_PATH] = {};
        WideCharToMultiByte(codePage, 0, wide.c_str(), -1, narrow, sizeof narrow, nullptr, nullptr);
        return std::string(narrow);
    };
    ASSERT_NE(narrowed(CP_OEMCP), narrowed(CP_ACP)) << "one code page for both";
    const struct {
        const char* name;
        DWORD sharing; // of another program's handle; 0 for none, and the document read-only
        const char* wording;
    } rows[] = {
        {"held by another program", FILE_SHARE_READ, " is in use by another program."},
        {"read-only", 0, "Access to the file "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        messages_.clear();
        SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
        ASSERT_TRUE(WriteWholeFile(wide, "a\nb\n"));
        HANDLE other = INVALID_HANDLE_VALUE;
        if (row.sharing != 0) {
            other = CreateFileW(wide.c_str(), GENERIC_READ, row.sharing, nullptr, OPEN_EXISTING, 0,
                                nullptr);
        } else {
            SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY);
        }
        SetFileApisToOEM();
        Save(narrowed(CP_OEMCP).c_str(), eolwise::SaveTransform{LineEndingMode::Windows}, place_);
        SetFileApisToANSI();
        if (other != INVALID_HANDLE_VALUE) {
            CloseHandle(other);
        }
        ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
        EXPECT_NE(messages_.boxes()[0].text.find(row.wording), std::string::npos) << MessageTexts();
        EXPECT_NE(messages_.boxes()[0].text.find(narrowed(CP_ACP)), std::string::npos)
            << MessageTexts();
        EXPECT_EQ(ReadWholeFile(wide), "a\nb\n");
    }
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(wide.c_str());
}

} // namespace
