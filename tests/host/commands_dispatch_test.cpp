// The command object's dispatch service against Wine's type-library runtime: without the
// registered library every lookup fails with the load's error, and each call tries again.
#include "guids.h"
#include "host/commands.h"

#include <gtest/gtest.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <string>
#include <thread>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

// The library's own locale, under which it is registered.
constexpr LCID kEnglish = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);

std::wstring WindowsPath(const char* unixPath) {
    std::wstring path = L"Z:";
    for (const char* c = unixPath; *c != '\0'; ++c) {
        path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    }
    return path;
}

void Unregister() {
    UnRegisterTypeLib(eolwise::LIBID_Eolwise, 1, 0, kEnglish, SYS_WIN32);
    BSTR path = nullptr;
    ASSERT_TRUE(FAILED(QueryPathOfRegTypeLib(eolwise::LIBID_Eolwise, 1, 0, kEnglish, &path)))
        << "the library is still registered";
}

void RegisterFromModule() {
    ComPtr<ITypeLib> library;
    const std::wstring path = WindowsPath(EOLWISE_DLL);
    ASSERT_EQ(S_OK, LoadTypeLibEx(path.c_str(), REGKIND_REGISTER, &library));
}

TEST(CommandsDispatch, UnregisteredLibraryFailsEveryCallAndIsRetried) {
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    ASSERT_NO_FATAL_FAILURE(Unregister());
    {
        ComPtr<eolwise::Commands> commands;
        ASSERT_EQ(S_OK, eolwise::Commands::Create(&commands));
        OLECHAR name[] = L"EolwiseCommandMethod";
        LPOLESTR names[] = {name};
        DISPID member = 0;
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        for (int attempt = 0; attempt < 2; ++attempt) {
            const HRESULT found = commands->GetIDsOfNames(IID_NULL, names, 1, kEnglish, &member);
            ASSERT_TRUE(FAILED(found)) << "attempt " << attempt << ": got 0x" << std::hex << found;
            const HRESULT ran = commands->Invoke(1, IID_NULL, kEnglish, DISPATCH_METHOD, &none,
                                                 nullptr, nullptr, nullptr);
            EXPECT_TRUE(FAILED(ran)) << "attempt " << attempt << ": got 0x" << std::hex << ran;
            ITypeInfo* typeInfo = reinterpret_cast<ITypeInfo*>(1);
            EXPECT_EQ(found, commands->GetTypeInfo(0, kEnglish, &typeInfo));
            EXPECT_EQ(nullptr, typeInfo);
        }

        RegisterFromModule();
        EXPECT_EQ(S_OK, commands->GetIDsOfNames(IID_NULL, names, 1, kEnglish, &member))
            << "the load was not tried again";
        EXPECT_EQ(1, member);
        member = 0;
        EXPECT_EQ(S_OK, commands->GetIDsOfNames(IID_NULL, names, 1, kEnglish, &member));
        EXPECT_EQ(1, member) << "the name cache gave another id";
        OLECHAR unknown[] = L"NoSuchMethod";
        LPOLESTR unknownNames[] = {unknown};
        EXPECT_EQ(DISP_E_UNKNOWNNAME,
                  commands->GetIDsOfNames(IID_NULL, unknownNames, 1, kEnglish, &member));
        ITypeInfo* typeInfo = nullptr;
        ASSERT_EQ(S_OK, commands->GetTypeInfo(0, kEnglish, &typeInfo));
        ComPtr<ITypeInfo2> typeInfo2;
        EXPECT_EQ(S_OK, typeInfo->QueryInterface(IID_PPV_ARGS(&typeInfo2)));
        typeInfo->Release();

        // The module's stop clears the holder; a later load starts over.
        eolwise::TypeInfoHolder::Clear(reinterpret_cast<ULONG_PTR>(&eolwise::Commands::TypeInfo()));
        member = 0;
        EXPECT_EQ(S_OK, commands->GetIDsOfNames(IID_NULL, names, 1, kEnglish, &member));
        EXPECT_EQ(1, member);

        // Racing first loads: every caller gets the one type information.
        eolwise::TypeInfoHolder::Clear(reinterpret_cast<ULONG_PTR>(&eolwise::Commands::TypeInfo()));
        std::vector<std::thread> callers;
        std::vector<HRESULT> results(8, E_FAIL);
        std::vector<DISPID> members(8, 0);
        for (std::size_t i = 0; i < results.size(); ++i) {
            callers.emplace_back([&, i] {
                CoInitializeEx(nullptr, COINIT_MULTITHREADED);
                OLECHAR own[] = L"EolwiseCommandMethod";
                LPOLESTR ownNames[] = {own};
                results[i] = commands->GetIDsOfNames(IID_NULL, ownNames, 1, kEnglish, &members[i]);
                CoUninitialize();
            });
        }
        for (std::thread& caller : callers) {
            caller.join();
        }
        for (std::size_t i = 0; i < results.size(); ++i) {
            EXPECT_EQ(S_OK, results[i]) << "caller " << i;
            EXPECT_EQ(1, members[i]) << "caller " << i;
        }
        EXPECT_EQ(DISP_E_MEMBERNOTFOUND, commands->Invoke(99, IID_NULL, kEnglish, DISPATCH_METHOD,
                                                          &none, nullptr, nullptr, nullptr));
    }
    CoUninitialize();
}

} // namespace
