#pragma once

// The process-wide record of the COM server and its start and stop. The rooms below the module
// see it only through server_module.h.

#include "module/class_entry.h"
#include "module/server_module.h"

#include <windows.h>

namespace eolwise {

struct ShutdownNode {
    ShutdownCall call;
    ULONG_PTR argument;
    ShutdownNode* next;
};

// The locks live as long as the record, from static construction to static destruction, so
// they are usable by code that runs before the start or after the stop.
struct ServerModuleRecord {
    ServerModuleRecord();
    ~ServerModuleRecord();
    ServerModuleRecord(const ServerModuleRecord&) = delete;
    ServerModuleRecord& operator=(const ServerModuleRecord&) = delete;

    HINSTANCE instance = nullptr;
    ClassEntry* classTable = nullptr;
    LONG lockCount = 0;
    CRITICAL_SECTION staticDataLock;
    CRITICAL_SECTION classObjectLock;
    ShutdownNode* shutdownList = nullptr;
};

extern ServerModuleRecord ServerModule;

// Sets up the record: instance, class table, no locks held, no shutdown calls.
void StartServerModule(HINSTANCE instance, ClassEntry* classTable);

// Releases every cached class object, then makes the shutdown calls, newest first.
void StopServerModule();

class ClassObjectLockScope {
public:
    ClassObjectLockScope();
    ~ClassObjectLockScope();
    ClassObjectLockScope(const ClassObjectLockScope&) = delete;
    ClassObjectLockScope& operator=(const ClassObjectLockScope&) = delete;
};

} // namespace eolwise
