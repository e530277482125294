#include "module/class_objects.h"

#include "module/server_module_record.h"

namespace eolwise {

namespace {

// Makes the entry's class object if no other caller has: the cache is tested again under the
// lock, so racing first requests make one object.
HRESULT FillCache(ClassEntry& entry) {
    ClassObjectLockScope lock;
    if (entry.classObject.load(std::memory_order_relaxed) != nullptr) {
        return S_OK;
    }
    IUnknown* classObject = nullptr;
    const HRESULT hr = entry.createClassObject(entry.createInstance, IID_IUnknown,
                                               reinterpret_cast<void**>(&classObject));
    entry.classObject.store(classObject, std::memory_order_release);
    return hr;
}

} // namespace

HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    HRESULT hr = S_OK;
    for (ClassEntry* entry = ServerModule.classTable; entry != nullptr && entry->clsid != nullptr;
         ++entry) {
        if (entry->createClassObject == nullptr || !IsEqualCLSID(*entry->clsid, clsid)) {
            continue;
        }
        if (entry->classObject.load(std::memory_order_acquire) == nullptr) {
            hr = FillCache(*entry);
        }
        if (IUnknown* classObject = entry->classObject.load(std::memory_order_acquire)) {
            hr = classObject->QueryInterface(iid, out);
        }
        break;
    }
    if (*out == nullptr && hr == S_OK) {
        hr = CLASS_E_CLASSNOTAVAILABLE;
    }
    return hr;
}

} // namespace eolwise
