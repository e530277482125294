#pragma once

// HRESULTs in test failures as the system writes them (0x80070005), not as the long they are:
// EXPECT_HR(expected, actual) compares two HRESULTs and prints both that way.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <ostream>
#include <string>

inline std::string HResultText(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

struct HResult {
    HRESULT value;
};

inline bool operator==(HResult a, HResult b) {
    return a.value == b.value;
}

inline void PrintTo(HResult hr, std::ostream* out) {
    *out << HResultText(hr.value);
}

#define EXPECT_HR(expected, actual) EXPECT_EQ(::HResult{expected}, ::HResult{actual})
#define ASSERT_HR(expected, actual) ASSERT_EQ(::HResult{expected}, ::HResult{actual})
