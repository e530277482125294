#pragma once

// The command object's dual interface, as the type library describes it: IDispatch's seven
// slots, then the command method at slot 7. Its IID is IID_ICommands.

#include <windows.h>
#include <oaidl.h>

namespace eolwise {

struct ICommands : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE EolwiseCommandMethod() = 0;
};

} // namespace eolwise
