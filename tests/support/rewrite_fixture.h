#pragma once

// Real files for the rewrite: a folder for the documents, a journal folder and a temporary folder
// of this test program's own (TMP and TEMP point at it), every message box recorded, and a check
// after each test that no journal, pointer or temporary file was left behind.

#include "convert/journal_place.h"
#include "convert/rewrite_file.h"
#include "convert/rewrite_recovery.h"
#include "framework/message_box.h"
#include "framework/registry_value.h"

#include "message_box_recorder.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include <string>
#include <vector>

// What a save or a recovery reports, shown as the host shows it: through the message box seam,
// which the fixture records.
inline void Show(const eolwise::SaveReport& report) {
    report.ForEachMessage([](const char* text) { framework::ShowMessageBox(text, MB_OK); });
}

inline void Save(const char* path, const eolwise::SaveTransform& transform,
                 const eolwise::JournalPlace& place,
                 std::uint32_t pieceSize = eolwise::kPieceSize) {
    Show(eolwise::RewriteFile(path, transform, place, pieceSize));
}

inline void Recover(const eolwise::JournalPlace& place) {
    Show(eolwise::RecoverInterruptedSaves(place));
}

// A last-write time long past, so that any rewrite shows as a newer one.
inline FILETIME LongAgo() {
    SYSTEMTIME when = {};
    when.wYear = 2001;
    when.wMonth = 1;
    when.wDay = 1;
    FILETIME time;
    SystemTimeToFileTime(&when, &time);
    return time;
}

inline ULONGLONG LastWriteTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        return 0;
    }
    return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
           data.ftLastWriteTime.dwLowDateTime;
}

// The size of the file at path, which another handle may hold without sharing; -1 for none.
inline long long SizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        return -1;
    }
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

inline ULONGLONG AsNumber(FILETIME time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The names of the files in folder whose names match pattern.
inline std::vector<std::string> FilesIn(const std::string& folder, const char* pattern = "*") {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE find = FindFirstFileA((folder + "\\" + pattern).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            names.push_back(folder + "\\" + found.cFileName);
        }
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

// The DACL as this system reads it back, in SDDL.
std::string DaclOf(const std::string& path) {
    DWORD size = 0;
    GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<unsigned char> descriptor(size);
    if (size == 0 || !GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(),
                                       size, &size)) {
        return "<unreadable, error " + std::to_string(GetLastError()) + ">";
    }
    char* text = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor.data(), SDDL_REVISION_1,
                                                         DACL_SECURITY_INFORMATION, &text, nullptr);
    const std::string dacl = text != nullptr ? text : "<no text>";
    LocalFree(text);
    return dacl;
}

// Makes SYSTEM the file's owner, as a file that another account planted has another owner; false
// where the system does not keep an owner so set (then no test of one can run).
inline bool OwnedBySystem(const std::string& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ConvertStringSecurityDescriptorToSecurityDescriptorA("O:SY", SDDL_REVISION_1, &descriptor,
                                                         nullptr);
    const BOOL set = SetFileSecurityA(path.c_str(), OWNER_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    unsigned char read[512];
    DWORD size = 0;
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    char* text = nullptr;
    if (!set ||
        !GetFileSecurityA(path.c_str(), OWNER_SECURITY_INFORMATION, read, sizeof read, &size) ||
        !GetSecurityDescriptorOwner(read, &owner, &defaulted) || owner == nullptr ||
        !ConvertSidToStringSidA(owner, &text)) {
        return false;
    }
    const bool system = std::string(text) == "S-1-5-18";
    LocalFree(text);
    return system;
}

// The DACL that a file made with the add-in's private rights (the current user and SYSTEM, nothing
// inherited) reads back with on this system; made in folder.
inline std::string PrivateDacl(const std::string& folder) {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    unsigned char user[256];
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, user, sizeof user, &size);
    CloseHandle(token);
    char* sid = nullptr;
    ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &sid);
    const std::string sddl = std::string("D:P(A;;FA;;;") + (sid ? sid : "") + ")(A;;FA;;;SY)";
    LocalFree(sid);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                         nullptr);
    SECURITY_ATTRIBUTES made = {sizeof(made), descriptor, FALSE};
    const std::string path = folder + "\\private-model";
    CloseHandle(CreateFileA(path.c_str(), GENERIC_WRITE, 0, &made, CREATE_ALWAYS, 0, nullptr));
    LocalFree(descriptor);
    const std::string dacl = DaclOf(path);
    DeleteFileA(path.c_str());
    return dacl;
}

class RewriteFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"TMP", "TEMP"}) {
            char value[MAX_PATH] = {};
            const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
            saved_.push_back({name, std::string(value), length != 0 && length < sizeof value});
        }
        CreateDirectoryA(temporaryFolder_.c_str(), nullptr);
        CreateDirectoryA(journalFolder_.c_str(), nullptr);
        UseTemporaryFolder(temporaryFolder_);
    }

    void TearDown() override {
        std::vector<std::string> note;
        if (framework::ReadStrings(record_, note) != ERROR_FILE_NOT_FOUND) {
            ADD_FAILURE() << "the rewrite's note was left behind";
        }
        for (const eolwise::JournalPointer& pointer : eolwise::ReadPointers(place_)) {
            ADD_FAILURE() << "pointer left behind: " << pointer.journal;
        }
        RegDeleteKeyA(HKEY_CURRENT_USER, recordKey_.c_str());
        for (const SavedVariable& variable : saved_) {
            SetEnvironmentVariableA(variable.name, variable.set ? variable.value.c_str() : nullptr);
        }
        for (const std::string& left : TemporaryFiles()) {
            ADD_FAILURE() << "temporary file left behind: " << left;
        }
    }

    static void UseTemporaryFolder(const std::string& folder) {
        SetEnvironmentVariableA("TMP", folder.c_str());
        SetEnvironmentVariableA("TEMP", folder.c_str());
    }

    // Points the temporary folder at one that does not exist, so that the fallback is taken.
    void WithoutTemporaryFolder() { UseTemporaryFolder(documents_ / "no-such-folder"); }

    // A document with these bytes, last written long ago.
    std::string Document(const std::string& name, const std::string& bytes) {
        const std::string path = documents_ / name;
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_TRUE(WriteWholeFile(path, bytes)) << "could not write " << path;
        const HANDLE file =
            CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        const FILETIME old = LongAgo();
        EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &old));
        CloseHandle(file);
        return path;
    }

    // Makes the journal folder one that can't be made, so that the journal goes beside.
    void WithoutJournalFolder() { place_.folder = documents_ / "no-such-folder\\journals\\"; }

    // Removes every pointer to a journal beside its document.
    void ForgetPointers() {
        for (const eolwise::JournalPointer& pointer : eolwise::ReadPointers(place_)) {
            eolwise::RemovePointer(place_, pointer.journal);
        }
    }

    // Files that look like the rewrite's: anything in the journal and temporary folders, and
    // every ".tmp" beside the documents that the test did not make itself.
    std::vector<std::string> TemporaryFiles() const {
        std::vector<std::string> found = FilesIn(temporaryFolder_);
        for (const std::string& name : FilesIn(journalFolder_)) {
            found.push_back(name);
        }
        for (const std::string& name : FilesIn(documents_.path(), "*.tmp")) {
            bool own = false;
            for (const std::string& kept : userFiles_) {
                own = own || kept == name;
            }
            if (!own) {
                found.push_back(name);
            }
        }
        return found;
    }

    // A file the user made beside the documents; it stays out of the leftover check.
    std::string UserFile(const std::string& path, const std::string& bytes) {
        EXPECT_TRUE(WriteWholeFile(path, bytes));
        userFiles_.push_back(path);
        return path;
    }

    std::string MessageTexts() const {
        std::string all;
        for (const RecordedMessageBox& box : messages_.boxes()) {
            all += "[" + box.text + "] ";
        }
        return all.empty() ? "(no message)" : all;
    }

    struct SavedVariable {
        const char* name;
        std::string value;
        bool set;
    };

    std::vector<SavedVariable> saved_;
    ScratchFolder documents_{"eolwise-rewrite-test"};
    std::string temporaryFolder_ = documents_ / "temp";
    std::vector<std::string> userFiles_;
    MessageBoxRecorder messages_;
    // A key of this program's own for the rewrite's note.
    std::string recordKey_ =
        "Software\\Eolwise tests\\rewrite-" + std::to_string(GetCurrentProcessId());
    framework::RegistryValue record_ = {HKEY_CURRENT_USER, recordKey_.c_str(), "RewriteInProgress"};
    std::string journalFolder_ = documents_ / "journals";
    eolwise::JournalPlace place_ = {HKEY_CURRENT_USER, recordKey_.c_str(), "RewriteInProgress",
                                    journalFolder_ + "\\"};
};
