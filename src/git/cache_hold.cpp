#include "git/cache_hold.h"

#include "framework/critical_section.h"

namespace eolwise::git {
namespace {

framework::CriticalSection& Lock() {
    static framework::CriticalSection lock;
    return lock;
}

} // namespace

CacheHold::CacheHold() {
    EnterCriticalSection(Lock().get());
}

CacheHold::~CacheHold() {
    LeaveCriticalSection(Lock().get());
}

} // namespace eolwise::git
