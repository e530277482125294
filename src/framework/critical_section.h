#pragma once

// A critical section that its owner makes and deletes, and the hold that enters it for a scope.
// The runtime's thread model (win32, so that the module loads on Windows XP) has no std::mutex.

#include <windows.h>

namespace framework {

class CriticalSection {
public:
    CriticalSection() { InitializeCriticalSection(&section_); }
    ~CriticalSection() { DeleteCriticalSection(&section_); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    CRITICAL_SECTION* get() { return &section_; }

private:
    CRITICAL_SECTION section_;
};

class SectionHold {
public:
    explicit SectionHold(CriticalSection& section) : section_(section) {
        EnterCriticalSection(section_.get());
    }
    ~SectionHold() { LeaveCriticalSection(section_.get()); }
    SectionHold(const SectionHold&) = delete;
    SectionHold& operator=(const SectionHold&) = delete;

private:
    CriticalSection& section_;
};

} // namespace framework
