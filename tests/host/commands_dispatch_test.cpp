// The command object's dispatch service against Wine's type-library runtime: without the
// registered library every lookup fails with the load's error, and each call tries again; with
// it, the command is found whatever locale the first call carries.
#include "framework/owners.h"
#include "framework/worker_thread.h"
#include "guids.h"
#include "host/commands.h"
#include "host/host_allocation.h"
#include "module/server_module_record.h"

#include "hresult.h"

#include <gtest/gtest.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <cstdlib>
#include <string>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

// The library's own locale, under which it is registered.
constexpr LCID kEnglish = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);

// Wine maps drive Z: to the Unix root by default, so /a/b.dll becomes Z:\a\b.dll. Each char is
// widened on its own, which is right for ASCII paths only.
std::wstring WindowsPath(const char* unixPath) {
    std::wstring path = L"Z:";
    for (const char* c = unixPath; *c != '\0'; ++c) {
        path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    }
    return path;
}

// The result of the unregistering is ignored, because it also fails when the library was not
// registered to begin with. The query afterwards is what counts. A failed ASSERT returns from this
// helper alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
void Unregister() {
    UnRegisterTypeLib(eolwise::LIBID_Eolwise, 1, 0, kEnglish, SYS_WIN32);
    BSTR path = nullptr;
    ASSERT_TRUE(FAILED(QueryPathOfRegTypeLib(eolwise::LIBID_Eolwise, 1, 0, kEnglish, &path)))
        << "the library is still registered";
}

// The shutdown calls that would clear this holder.
int ClearsRegisteredFor(eolwise::TypeInfoHolder& holder) {
    int count = 0;
    for (const eolwise::ShutdownNode* node = eolwise::ServerModule.shutdownList; node != nullptr;
         node = node->next) {
        // Both the function and its argument must match, since another holder could list the same
        // function with its own address. The walk takes no lock, so the test calls it only while
        // no caller thread is running.
        if (node->call == &eolwise::TypeInfoHolder::Clear &&
            node->argument == reinterpret_cast<ULONG_PTR>(&holder)) {
            ++count;
        }
    }
    return count;
}

// REGKIND_REGISTER writes the registration as part of the load. The library pointer is released on
// return, but the registration stays.
void RegisterFromModule() {
    ComPtr<ITypeLib> library;
    const std::wstring path = WindowsPath(EOLWISE_DLL);
    ASSERT_HR(S_OK, LoadTypeLibEx(path.c_str(), REGKIND_REGISTER, &library));
}

TEST(CommandsDispatch, UnregisteredLibraryFailsEveryCallAndIsRetried) {
    ASSERT_HR(S_OK, CoInitialize(nullptr));
    ASSERT_NO_FATAL_FAILURE(Unregister());
    {
        // One object lives through every phase: library absent, registered, holder cleared, and
        // raced for. The enclosing braces release it before CoUninitialize, which must come after
        // the last use of COM objects.
        const ComPtr<eolwise::Commands> commands = eolwise::NewHostObject<eolwise::Commands>();
        ASSERT_NE(nullptr, commands);
        OLECHAR name[] = L"EolwiseCommandMethod";
        LPOLESTR names[] = {name};
        DISPID member = 0;
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        // The second round shows that a failure is not remembered as an answer.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const HRESULT found = commands->GetIDsOfNames(IID_NULL, names, 1, kEnglish, &member);
            ASSERT_TRUE(FAILED(found)) << "attempt " << attempt << ": got " << HResultText(found);
            const HRESULT ran = commands->Invoke(1, IID_NULL, kEnglish, DISPATCH_METHOD, &none,
                                                 nullptr, nullptr, nullptr);
            EXPECT_TRUE(FAILED(ran)) << "attempt " << attempt << ": got " << HResultText(ran);
            // A non-null start value makes the check below meaningful: GetTypeInfo has to set the
            // pointer to null itself when it fails. Its error must equal the one from
            // GetIDsOfNames, as both stem from the same load.
            ITypeInfo* typeInfo = reinterpret_cast<ITypeInfo*>(1);
            EXPECT_HR(found, commands->GetTypeInfo(0, kEnglish, &typeInfo));
            EXPECT_EQ(nullptr, typeInfo);
        }
        EXPECT_EQ(0, ClearsRegisteredFor(eolwise::Commands::TypeInfo()))
            << "a failed load registered a clean-up";

        RegisterFromModule();
        EXPECT_HR(S_OK, commands->GetIDsOfNames(IID_NULL, names, 1, kEnglish, &member))
            << "the load was not tried again";
        EXPECT_EQ(1, member);
        // Cleared so that the repeated lookup has to write the id again and cannot pass on the
        // value left by the first.
        member = 0;
        EXPECT_HR(S_OK, commands->GetIDsOfNames(IID_NULL, names, 1, kEnglish, &member));
        EXPECT_EQ(1, member) << "the name cache gave another id";
        EXPECT_EQ(1, ClearsRegisteredFor(eolwise::Commands::TypeInfo()))
            << "one clean-up for the holder";
        // The second has the method name's length: the cache compares every character.
        for (const wchar_t* other : {L"NoSuchMethod", L"EolwiseCommandMethoX"}) {
            // GetIDsOfNames takes non-const strings, so the literal is copied into a writable
            // buffer.
            std::wstring text = other;
            LPOLESTR unknownNames[] = {&text[0]};
            EXPECT_HR(DISP_E_UNKNOWNNAME,
                      commands->GetIDsOfNames(IID_NULL, unknownNames, 1, kEnglish, &member))
                << "name " << std::string(text.begin(), text.end());
        }
        ITypeInfo* typeInfo = nullptr;
        ASSERT_HR(S_OK, commands->GetTypeInfo(0, kEnglish, &typeInfo));
        ComPtr<ITypeInfo2> typeInfo2;
        EXPECT_HR(S_OK, typeInfo->QueryInterface(IID_PPV_ARGS(&typeInfo2)));
        typeInfo->Release();

        // The module's stop clears the holder; a later load starts over.
        eolwise::TypeInfoHolder::Clear(reinterpret_cast<ULONG_PTR>(&eolwise::Commands::TypeInfo()));
        member = 0;
        EXPECT_HR(S_OK, commands->GetIDsOfNames(IID_NULL, names, 1, kEnglish, &member));
        EXPECT_EQ(1, member);

        // Racing first loads: every caller gets the one type information, and the holder one
        // more clean-up (the cleared one's call stays listed, as Clear was called directly).
        eolwise::TypeInfoHolder::Clear(reinterpret_cast<ULONG_PTR>(&eolwise::Commands::TypeInfo()));
        // The earlier loads have already listed clean-ups for this holder, so the race is measured
        // as a difference from this count.
        const int cleanUps = ClearsRegisteredFor(eolwise::Commands::TypeInfo());
        std::vector<framework::WorkerThread> callers;
        // Both vectors get their full size before a thread starts and are not resized afterwards,
        // so each thread can write its own element without a lock. The start values E_FAIL and 0
        // make a caller that did not finish its lookup show up as a failure.
        std::vector<HRESULT> results(8, E_FAIL);
        std::vector<DISPID> members(8, 0);
        for (std::size_t i = 0; i < results.size(); ++i) {
            // The index is captured by value because the loop changes it while the threads run;
            // everything else is shared by reference and outlives the joins below.
            callers.emplace_back([&, i] {
                CoInitializeEx(nullptr, COINIT_MULTITHREADED);
                OLECHAR own[] = L"EolwiseCommandMethod";
                LPOLESTR ownNames[] = {own};
                results[i] = commands->GetIDsOfNames(IID_NULL, ownNames, 1, kEnglish, &members[i]);
                CoUninitialize();
            });
        }
        // Joining first makes the results complete and visible to this thread before they are
        // read.
        for (framework::WorkerThread& caller : callers) {
            caller.Join();
        }
        for (std::size_t i = 0; i < results.size(); ++i) {
            EXPECT_HR(S_OK, results[i]) << "caller " << i;
            EXPECT_EQ(1, members[i]) << "caller " << i;
        }
        EXPECT_EQ(cleanUps + 1, ClearsRegisteredFor(eolwise::Commands::TypeInfo()))
            << "racing first loads registered more than one clean-up";
        // With the type information loaded, an unknown id gives its own error, distinct from the
        // load failures at the start of the test.
        EXPECT_HR(DISP_E_MEMBERNOTFOUND, commands->Invoke(99, IID_NULL, kEnglish, DISPATCH_METHOD,
                                                          &none, nullptr, nullptr, nullptr));
    }
    CoUninitialize();
}

// The first call of a process decides the load, so each locale gets a process of its own: this
// program again, running FirstCallLocale.Child alone with the locale in its environment.
constexpr char kLocaleVariable[] = "EOLWISE_FIRST_CALL_LOCALE";
constexpr DWORD kChildTimeoutMs = 60000;

TEST(FirstCallLocale, Child) {
    char text[16] = {};
    // In an ordinary run of the whole program the variable is not set and the test skips itself.
    // RunChild sets it only around the start of the child.
    if (GetEnvironmentVariableA(kLocaleVariable, text, sizeof(text)) == 0) {
        GTEST_SKIP() << "runs only as a child of FirstCallLocale.FindsTheCommandInEveryLocale";
    }
    // Base 0 lets strtoul accept the 0x prefix that RunChild writes.
    const LCID locale = std::strtoul(text, nullptr, 0);
    ASSERT_HR(S_OK, CoInitialize(nullptr));
    {
        const ComPtr<eolwise::Commands> commands = eolwise::NewHostObject<eolwise::Commands>();
        ASSERT_NE(nullptr, commands);
        OLECHAR name[] = L"EolwiseCommandMethod";
        LPOLESTR names[] = {name};
        DISPID member = 0;
        const HRESULT found = commands->GetIDsOfNames(IID_NULL, names, 1, locale, &member);
        EXPECT_HR(S_OK, found) << "locale " << text;
        EXPECT_EQ(1, member) << "locale " << text;
    }
    CoUninitialize();
}

// Returns 0 when the child's test passed, and otherwise the child's exit code or the error that
// kept it from starting. The caller needs only to compare with 0.
DWORD RunChild(LCID locale) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // Built in a std::wstring because CreateProcessW may write to the command line it is given, so
    // a literal would not do.
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=FirstCallLocale.Child";
    char text[16] = {};
    std::snprintf(text, sizeof(text), "0x%lx", static_cast<unsigned long>(locale));
    // The child inherits this environment, as CreateProcessW gets no block of its own. The
    // variable is removed directly after the start, so that it does not reach this process's own
    // FirstCallLocale.Child.
    SetEnvironmentVariableA(kLocaleVariable, text);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    // Passing on the standard handles, with handle inheritance turned on in CreateProcessW, sends
    // the child's test output to the same place as this program's.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started = {};
    const BOOL made = CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                     nullptr, &startup, &started);
    SetEnvironmentVariableA(kLocaleVariable, nullptr);
    if (!made) {
        return GetLastError();
    }
    const framework::UniqueFileHandle process(started.hProcess);
    const framework::UniqueFileHandle thread(started.hThread);
    if (WaitForSingleObject(process.get(), kChildTimeoutMs) != WAIT_OBJECT_0) {
        // A child that hangs is ended with a nonzero exit code, so the caller sees a failure
        // rather than waiting forever.
        TerminateProcess(process.get(), WAIT_TIMEOUT);
    }
    DWORD code = WAIT_TIMEOUT;
    GetExitCodeProcess(process.get(), &code);
    return code;
}

// The library is registered under its own locale alone: a German or Japanese host, or one that
// passes a neutral or default locale, finds it there.
TEST(FirstCallLocale, FindsTheCommandInEveryLocale) {
    RegisterFromModule();
    // In order: German, Japanese, neutral, the user's default and the system's default.
    for (const LCID locale : {0x407ul, 0x411ul, 0ul, 0x400ul, 0x800ul}) {
        ComPtr<ITypeLib> library;
        // The direct lookup has to fail first. Otherwise the child could succeed without any
        // fallback and the test would prove nothing.
        EXPECT_TRUE(FAILED(LoadRegTypeLib(eolwise::LIBID_Eolwise, 1, 0, locale, &library)))
            << "locale 0x" << std::hex << locale << " finds the library without a fallback";
        EXPECT_EQ(0u, RunChild(locale)) << "first call with locale 0x" << std::hex << locale;
    }
}

} // namespace
