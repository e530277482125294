// OnConnection when the C++ heap is exhausted: no exception may reach the host through the
// v-table. A failed allocation cannot be produced for real, so this program replaces the global
// operator new with one that throws while the test asks it to.
#include "host/ds_add_in.h"

#include <gtest/gtest.h>
#include <wrl/client.h>

#include <cstdlib>
#include <new>
#include <string>

namespace {

bool g_heapExhausted = false;

} // namespace

void* operator new(std::size_t size) {
    void* block = g_heapExhausted ? nullptr : std::malloc(size != 0 ? size : 1);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

// The add-in's own objects come from the nothrow form, which must not see the exhausted heap:
// the test is about what the connection does beyond making them.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size != 0 ? size : 1);
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

#define QUIET_RESERVED(slot)                                                                       \
    HRESULT STDMETHODCALLTYPE Reserved##slot() override {                                          \
        return E_NOTIMPL;                                                                          \
    }

// An application that answers IApplication and nothing more, and allocates nothing itself.
class QuietApplication final : public eolwise::IApplication {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(eolwise::IApplication)) {
            *out = static_cast<eolwise::IApplication*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }
    QUIET_RESERVED(7)
    QUIET_RESERVED(8)
    QUIET_RESERVED(9)
    QUIET_RESERVED(10)
    QUIET_RESERVED(11)
    QUIET_RESERVED(12)
    QUIET_RESERVED(13)
    QUIET_RESERVED(14)
    QUIET_RESERVED(15)
    QUIET_RESERVED(16)
    QUIET_RESERVED(17)
    QUIET_RESERVED(18)
    QUIET_RESERVED(19)
    QUIET_RESERVED(20)
    QUIET_RESERVED(21)
    QUIET_RESERVED(22)
    QUIET_RESERVED(23)
    HRESULT STDMETHODCALLTYPE get_ActiveDocument(IDispatch** document) override {
        *document = nullptr;
        return S_OK;
    }
    QUIET_RESERVED(25)
    QUIET_RESERVED(26)
    QUIET_RESERVED(27)
    QUIET_RESERVED(28)
    QUIET_RESERVED(29)
    HRESULT STDMETHODCALLTYPE get_Debugger(IDispatch** debugger) override {
        *debugger = nullptr;
        return S_OK;
    }
    QUIET_RESERVED(31)
    QUIET_RESERVED(32)
    QUIET_RESERVED(33)
    QUIET_RESERVED(34)
    QUIET_RESERVED(35)
    QUIET_RESERVED(36)
    QUIET_RESERVED(37)
    QUIET_RESERVED(38)
    QUIET_RESERVED(39)
    QUIET_RESERVED(40)
    QUIET_RESERVED(41)
    QUIET_RESERVED(42)
    QUIET_RESERVED(43)
    HRESULT STDMETHODCALLTYPE AddCommandBarButton(long, BSTR, long) override {
        ++buttons;
        return S_OK;
    }
    QUIET_RESERVED(45)
    QUIET_RESERVED(46)
    QUIET_RESERVED(47)
    QUIET_RESERVED(48)
    HRESULT STDMETHODCALLTYPE SetAddInInfo(long, IDispatch*, long, long, long) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddCommand(BSTR commandString, BSTR methodName, long, long,
                                         VARIANT_BOOL* added) override {
        lstrcpynW(command, commandString != nullptr ? commandString : L"(null)", 256);
        lstrcpynW(method, methodName != nullptr ? methodName : L"(null)", 64);
        *added = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnableModeless(VARIANT_BOOL) override { return S_OK; }

    ULONG references = 1;
    int buttons = 0;
    wchar_t command[256] = {};
    wchar_t method[64] = {};
};

#undef QUIET_RESERVED

TEST(ConnectionAllocation, AnExhaustedHeapThrowsNothingIntoTheHost) {
    QuietApplication application;
    Microsoft::WRL::ComPtr<eolwise::IDSAddIn> addIn;
    ASSERT_EQ(S_OK, eolwise::CreateDSAddIn(__uuidof(eolwise::IDSAddIn), &addIn));
    VARIANT_BOOL connected = 0x5555;
    HRESULT hr = E_UNEXPECTED;
    bool threw = false;
    g_heapExhausted = true;
    try {
        hr = addIn->OnConnection(&application, VARIANT_TRUE, 7, &connected);
    } catch (...) {
        threw = true;
    }
    g_heapExhausted = false;
    ASSERT_FALSE(threw) << "OnConnection let a C++ exception out";
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(VARIANT_TRUE, connected);
    EXPECT_EQ(1, application.buttons);
    EXPECT_EQ(std::wstring(L"EolwiseCommand\nEnable/disable Eolwise Command\nEnable/disable "
                           L"Eolwise Command\nEnable/disable Eolwise"),
              application.command);
    EXPECT_EQ(std::wstring(L"EolwiseCommandMethod"), application.method);
    EXPECT_EQ(S_OK, addIn->OnDisconnection(VARIANT_TRUE));
    addIn.Reset();
    EXPECT_EQ(1u, application.references) << "the add-in kept an application reference";
}

} // namespace
