#include "git/cache_hold.h"

#include <windows.h>

namespace eolwise::git {
namespace {

CRITICAL_SECTION& Lock() {
    static struct Section {
        Section() { InitializeCriticalSection(&section); }
        ~Section() { DeleteCriticalSection(&section); }
        CRITICAL_SECTION section;
    } lock;
    return lock.section;
}

} // namespace

CacheHold::CacheHold() {
    EnterCriticalSection(&Lock());
}

CacheHold::~CacheHold() {
    LeaveCriticalSection(&Lock());
}

} // namespace eolwise::git
