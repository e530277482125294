/*
 * Keeps the module-wide state in one record: the lock count, the class table and a list of
 * shutdown calls. The record's constructor makes both critical sections, so it must have run
 * before the lock scopes are used. StartServerModule then fills in the rest, and StopServerModule
 * releases the cached class objects first and runs the shutdown calls after them, newest first.
 */
#include "module/server_module_record.h"

#include <new>

namespace eolwise {

ServerModuleRecord ServerModule;

ServerModuleRecord::ServerModuleRecord() {
    InitializeCriticalSection(&staticDataLock);
    InitializeCriticalSection(&classObjectLock);
}

ServerModuleRecord::~ServerModuleRecord() {
    DeleteCriticalSection(&classObjectLock);
    DeleteCriticalSection(&staticDataLock);
}

void StartServerModule(HINSTANCE instance, ClassEntry* classTable) {
    ServerModule.instance = instance;
    ServerModule.classTable = classTable;
    InterlockedExchange(&ServerModule.lockCount, 0);
    ServerModule.shutdownList = nullptr;
}

void StopServerModule() {
    for (ClassEntry* entry = ServerModule.classTable; entry != nullptr && entry->clsid != nullptr;
         ++entry) {
        if (IUnknown* classObject = entry->classObject.exchange(nullptr)) {
            classObject->Release();
        }
    }
    while (ShutdownNode* node = ServerModule.shutdownList) {
        // Unlinked before it is called, so a call that adds another finds a whole list, and this
        // loop runs the new one too.
        ServerModule.shutdownList = node->next;
        node->call(node->argument);
        delete node;
    }
}

void ModuleLock() {
    InterlockedIncrement(&ServerModule.lockCount);
}

void ModuleUnlock() {
    InterlockedDecrement(&ServerModule.lockCount);
}

LONG LockCount() {
    // Swaps 0 for 0, which changes nothing and reads the count atomically.
    return InterlockedCompareExchange(&ServerModule.lockCount, 0, 0);
}

StaticDataLockScope::StaticDataLockScope() {
    EnterCriticalSection(&ServerModule.staticDataLock);
}

StaticDataLockScope::~StaticDataLockScope() {
    LeaveCriticalSection(&ServerModule.staticDataLock);
}

ClassObjectLockScope::ClassObjectLockScope() {
    EnterCriticalSection(&ServerModule.classObjectLock);
}

ClassObjectLockScope::~ClassObjectLockScope() {
    LeaveCriticalSection(&ServerModule.classObjectLock);
}

HRESULT AddShutdownCall(ShutdownCall call, ULONG_PTR argument) {
    auto* node = new (std::nothrow) ShutdownNode{call, argument, nullptr};
    if (node == nullptr) {
        // Nothing is queued then, so the caller has to undo its own work.
        return E_OUTOFMEMORY;
    }
    StaticDataLockScope lock;
    node->next = ServerModule.shutdownList;
    ServerModule.shutdownList = node;
    return S_OK;
}

} // namespace eolwise
