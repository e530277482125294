#pragma once

// The class object of a creatable class. The class table's cache holds its first reference,
// which never keeps the module loaded; every reference beyond it holds one module lock.

#include "module/class_entry.h"

#include "framework/com_object.h"

#include <windows.h>
#include <unknwn.h>

namespace eolwise {

class ClassFactory final : public IClassFactory {
public:
    // The class-object creator of the class table: a factory for creator, asked for iid.
    static HRESULT Create(InstanceCreator creator, REFIID iid, void** out);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    // Answered from a table like the other objects; the count, above, is the factory's own.
    static const framework::InterfaceEntry<ClassFactory> kInterfaces[];

    explicit ClassFactory(InstanceCreator creator);
    ~ClassFactory();
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;

    LONG references_ = 0;
    InstanceCreator creator_;
    // Guards the count, so that the step to 2 and the module lock it takes are one decision.
    CRITICAL_SECTION lock_;
};

} // namespace eolwise
