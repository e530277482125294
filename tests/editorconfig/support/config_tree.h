#pragma once

// Real folders and config files for the room's tests, written and removed through the wide file
// API with verbatim names, so that names with trailing dots and spaces reach the file system.

#include "editorconfig/code_points.h"
#include "editorconfig/property_lookup.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>

inline std::string Utf8(const std::wstring& text) {
    return eolwise::editorconfig::Utf8FromUtf16(text);
}

// Names go through "\\?\" so that a trailing dot or space reaches the file system.
inline std::wstring Verbatim(const std::wstring& path) {
    return L"\\\\?\\" + path;
}

inline void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileW(Verbatim(folder + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring path = folder + L"\\" + name;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                RemoveTree(path);
            } else {
                DeleteFileW(Verbatim(path).c_str());
            }
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    RemoveDirectoryW(Verbatim(folder).c_str());
}

inline void Write(const std::wstring& path, const std::string& text) {
    const HANDLE file =
        CreateFileW(Verbatim(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot write a config, error " << GetLastError();
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

// The properties as name=value; pairs, in order.
inline std::string Shown(const eolwise::editorconfig::LookupResult& result) {
    std::string text;
    for (const eolwise::editorconfig::Property& property : result.properties) {
        text += property.name + "=" + property.value + ";";
    }
    return text;
}

// A folder of the test's own under the temporary folder, made anew for each test.
class Tree : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        root_ = std::wstring(temp) + L"ec-tree-" + std::to_wstring(GetCurrentProcessId());
        RemoveTree(root_);
        ASSERT_TRUE(CreateDirectoryW(Verbatim(root_).c_str(), nullptr));
    }
    void TearDown() override { RemoveTree(root_); }

    std::wstring Folder(const std::wstring& relative) {
        std::wstring path = root_;
        for (size_t start = 0; start <= relative.size();) {
            const size_t end = std::min(relative.find(L'\\', start), relative.size());
            path += L"\\" + relative.substr(start, end - start);
            CreateDirectoryW(Verbatim(path).c_str(), nullptr);
            start = end + 1;
        }
        return path;
    }
    std::wstring root_;
};
