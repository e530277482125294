#pragma once

// The one door into the module from the rooms below it: the module's lock count, the lock that
// guards shared static data, and the calls made when the module stops.

#include <windows.h>

namespace eolwise {

// Every live COM object of the module holds one lock; DllCanUnloadNow answers S_OK only at 0.
void ModuleLock();
void ModuleUnlock();
LONG LockCount();

// The module lock as framework::ComObject takes it: held by each object for its life.
struct ModuleLifetime {
    static void Lock() { ModuleLock(); }
    static void Unlock() { ModuleUnlock(); }
};

// Guards lazily built shared data (the dispatch type information) and the shutdown list.
class StaticDataLockScope {
public:
    StaticDataLockScope();
    ~StaticDataLockScope();
    StaticDataLockScope(const StaticDataLockScope&) = delete;
    StaticDataLockScope& operator=(const StaticDataLockScope&) = delete;
};

// Registers a call for the module's stop; calls run newest first. E_OUTOFMEMORY when the list
// cannot grow.
using ShutdownCall = void (*)(ULONG_PTR argument);
HRESULT AddShutdownCall(ShutdownCall call, ULONG_PTR argument);

} // namespace eolwise
