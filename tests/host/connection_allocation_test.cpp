// OnConnection when the C++ heap is exhausted: no exception may reach the host through the
// v-table. A failed allocation cannot be produced for real, so this program replaces the global
// operator new with one that throws while the test asks it to.
#include "host/ds_add_in.h"

#include "fake_application.h"

#include "hresult.h"

#include <gtest/gtest.h>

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

TEST(ConnectionAllocation, AnExhaustedHeapThrowsNothingIntoTheHost) {
    // Made before the heap runs out; it allocates nothing itself.
    const framework::ComPtr<fakes::FakeApplication> application =
        framework::NewObject<fakes::FakeApplication>();
    framework::ComPtr<eolwise::IDSAddIn> addIn;
    ASSERT_HR(S_OK, eolwise::CreateDSAddIn(__uuidof(eolwise::IDSAddIn), &addIn));
    VARIANT_BOOL connected = 0x5555;
    HRESULT hr = E_UNEXPECTED;
    bool threw = false;
    g_heapExhausted = true;
    try {
        hr = addIn->OnConnection(application.Get(), VARIANT_TRUE, 7, &connected);
    } catch (...) {
        threw = true;
    }
    g_heapExhausted = false;
    ASSERT_FALSE(threw) << "OnConnection let a C++ exception out";
    EXPECT_HR(S_OK, hr);
    EXPECT_EQ(VARIANT_TRUE, connected);
    EXPECT_EQ(1, application->calls()[fakes::kAddCommandBarButton]);
    EXPECT_EQ(std::wstring(L"EolwiseCommand\nEnable/disable Eolwise Command\nEnable/disable "
                           L"Eolwise Command\nEnable/disable Eolwise"),
              application->commandString());
    EXPECT_EQ(std::wstring(L"EolwiseCommandMethod"), application->methodName());
    EXPECT_HR(S_OK, addIn->OnDisconnection(VARIANT_TRUE));
    addIn.Reset();
    application->DropAll();
    EXPECT_EQ(1u, References(application.Get())) << "the add-in kept an application reference";
}

} // namespace
