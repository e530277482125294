/*
 * Makes instances through a stored creator function and counts its own references, so that the one
 * cached in the class table does not hold the module in memory. The count starts at 0, and the
 * query in Create takes the first reference.
 */
#include "module/class_factory.h"

#include "module/server_module.h"

#include "framework/com_object.h"

#include <new>

namespace eolwise {

const framework::InterfaceEntry<ClassFactory> ClassFactory::kInterfaces[] = {
    framework::Answer<IClassFactory, ClassFactory>(IID_IUnknown),
    framework::Answer<IClassFactory, ClassFactory>(IID_IClassFactory),
    {},
};

HRESULT ClassFactory::Create(InstanceCreator creator, REFIID iid, void** out) {
    auto* factory = new (std::nothrow) ClassFactory(creator);
    if (factory == nullptr) {
        return E_OUTOFMEMORY;
    }
    const HRESULT hr = factory->QueryInterface(iid, out);
    // A failed query took no reference: the count is still 0, so the factory is deleted directly
    // and not through Release.
    if (FAILED(hr)) {
        delete factory;
    }
    return hr;
}

ClassFactory::ClassFactory(InstanceCreator creator) : creator_(creator) {
    InitializeCriticalSection(&lock_);
}

ClassFactory::~ClassFactory() {
    DeleteCriticalSection(&lock_);
}

HRESULT ClassFactory::QueryInterface(REFIID iid, void** out) {
    return framework::QueryFromTable(this, kInterfaces, iid, out);
}

ULONG ClassFactory::AddRef() {
    EnterCriticalSection(&lock_);
    const LONG count = ++references_;
    // One module lock covers the references past the first: the step from 1 to 2 takes it, 2 to 3
    // does not, and Release gives it back on the step from 2 to 1.
    if (count == 2) {
        ModuleLock();
    }
    LeaveCriticalSection(&lock_);
    return static_cast<ULONG>(count);
}

ULONG ClassFactory::Release() {
    EnterCriticalSection(&lock_);
    const LONG count = --references_;
    // Left before the delete, because the destructor destroys lock_.
    LeaveCriticalSection(&lock_);
    if (count == 0) {
        delete this;
    } else if (count == 1) {
        ModuleUnlock();
    }
    return static_cast<ULONG>(count);
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    if (outer != nullptr && !IsEqualIID(iid, IID_IUnknown)) {
        return CLASS_E_NOAGGREGATION;
    }
    return creator_(outer, iid, out);
}

HRESULT ClassFactory::LockServer(BOOL lock) {
    if (lock) {
        ModuleLock();
    } else {
        ModuleUnlock();
    }
    return S_OK;
}

} // namespace eolwise
