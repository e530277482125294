// Writes the add-in's type library with the system's type-library writer, so that its classes
// can name the host's event interfaces as imports from the host's own libraries (widl copies an
// imported interface into the new library instead).
//
// Usage: typelib_builder <output.tlb> <devshl.dll> <devdbg.pkg>

#include "guids.h"
#include "product_names.h"
#include "host/devstudio.h"

#include "framework/owners.h"
#include "framework/result.h"

#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

using framework::ComPtr;

namespace {

// Loads the type library at the given path, which may be a plain .tlb file or a module that
// carries one as a resource, and looks up one interface in it by GUID. The caller keeps only the
// type info, since the library reference is released on return.
HRESULT ImportedTypeInfo(const wchar_t* path, REFGUID guid, ComPtr<ITypeInfo>& typeInfo) {
    ComPtr<ITypeLib> library;
    RETURN_IF_FAILED(LoadTypeLib(path, &library));
    return library->GetTypeInfoOfGuid(guid, &typeInfo);
}

// Describes a dual interface with a single method and lays it out. Build then passes the result to
// AddClass as the default interface of the first class.
HRESULT AddCommandsInterface(ICreateTypeLib2* library, ITypeInfo* dispatch,
                             ComPtr<ICreateTypeInfo>& commands) {
    RETURN_IF_FAILED(
        library->CreateTypeInfo(const_cast<LPOLESTR>(L"ICommands"), TKIND_INTERFACE, &commands));
    RETURN_IF_FAILED(commands->SetGuid(eolwise::IID_ICommands));
    RETURN_IF_FAILED(commands->SetVersion(0, 0));
    HREFTYPE base = 0;
    // A type from another library can't be named directly: AddRefTypeInfo yields a handle that
    // belongs to this type info, and AddImplType takes that handle. On an interface, entry 0 is
    // its base.
    RETURN_IF_FAILED(commands->AddRefTypeInfo(dispatch, &base));
    RETURN_IF_FAILED(commands->AddImplType(0, base));
    RETURN_IF_FAILED(commands->SetTypeFlags(TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION));

    FUNCDESC method = {};
    method.memid = 1;
    method.funckind = FUNC_PUREVIRTUAL;
    method.invkind = INVOKE_FUNC;
    method.callconv = CC_STDCALL;
    // Vtable offset in bytes. IUnknown takes slots 0 to 2 and IDispatch slots 3 to 6, so the first
    // method of a derived interface is slot 7, at byte 28 with four-byte pointers.
    method.oVft = 7 * sizeof(void*);
    method.elemdescFunc.tdesc.vt = VT_HRESULT;
    RETURN_IF_FAILED(commands->AddFuncDesc(0, &method));
    // Holds the method's name alone, because the zeroed FUNCDESC declares no parameters; a
    // parameter added there needs its name here and a higher count in the call.
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"EolwiseCommandMethod")};
    RETURN_IF_FAILED(commands->SetFuncAndParamNames(0, names, 1));
    return commands->LayOut();
}

// Adds a coclass whose only interface is the given one. It must be implemented as entry 0 before
// SetImplTypeFlags can mark that entry as the default.
HRESULT AddClass(ICreateTypeLib2* library, const wchar_t* name, REFGUID clsid, UINT flags,
                 ITypeInfo* defaultInterface) {
    ComPtr<ICreateTypeInfo> type;
    RETURN_IF_FAILED(library->CreateTypeInfo(const_cast<LPOLESTR>(name), TKIND_COCLASS, &type));
    RETURN_IF_FAILED(type->SetGuid(clsid));
    RETURN_IF_FAILED(type->SetVersion(0, 0));
    RETURN_IF_FAILED(type->SetTypeFlags(flags));
    HREFTYPE implemented = 0;
    RETURN_IF_FAILED(type->AddRefTypeInfo(defaultInterface, &implemented));
    RETURN_IF_FAILED(type->AddImplType(0, implemented));
    RETURN_IF_FAILED(type->SetImplTypeFlags(0, IMPLTYPEFLAG_FDEFAULT));
    return type->LayOut();
}

HRESULT Build(const wchar_t* output, const wchar_t* shell, const wchar_t* debugger) {
    // Imports are recorded in the order of first reference: stdole2, the shell, the debugger.
    ComPtr<ITypeInfo> dispatch;
    // All three imports are resolved before the output library is created, so a host file that
    // can't be loaded ends the build early.
    RETURN_IF_FAILED(ImportedTypeInfo(L"stdole2.tlb", IID_IDispatch, dispatch));
    ComPtr<ITypeInfo> applicationEvents;
    RETURN_IF_FAILED(
        ImportedTypeInfo(shell, __uuidof(eolwise::IApplicationEvents), applicationEvents));
    ComPtr<ITypeInfo> debuggerEvents;
    RETURN_IF_FAILED(
        ImportedTypeInfo(debugger, __uuidof(eolwise::IDebuggerEvents), debuggerEvents));

    ComPtr<ICreateTypeLib2> library;
    RETURN_IF_FAILED(CreateTypeLib2(SYS_WIN32, output, &library));
    RETURN_IF_FAILED(library->SetName(const_cast<LPOLESTR>(L"Eolwise")));
    RETURN_IF_FAILED(library->SetDocString(const_cast<LPOLESTR>(L"" EOLWISE_TYPE_LIBRARY_HELP)));
    RETURN_IF_FAILED(library->SetGuid(eolwise::LIBID_Eolwise));
    RETURN_IF_FAILED(library->SetVersion(1, 0));
    RETURN_IF_FAILED(
        library->SetLcid(MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT)));
    RETURN_IF_FAILED(library->SetLibFlags(0));

    // The order of creation from here on fixes the type-info indexes: the interface is 0 and the
    // classes are 1 to 3. SetStoredTypeFlags patches by index, so a change here needs the same
    // change in kTypeFlags.
    ComPtr<ICreateTypeInfo> commands;
    RETURN_IF_FAILED(AddCommandsInterface(library.Get(), dispatch.Get(), commands));
    ComPtr<ITypeInfo> commandsInfo;
    // AddRefTypeInfo wants an ITypeInfo, so the interface just created is queried for its reading
    // side.
    RETURN_IF_FAILED(commands.As(&commandsInfo));
    RETURN_IF_FAILED(AddClass(library.Get(), L"Commands", eolwise::CLSID_Commands,
                              TYPEFLAG_FCANCREATE, commandsInfo.Get()));
    RETURN_IF_FAILED(AddClass(library.Get(), L"ApplicationEvents", eolwise::CLSID_ApplicationEvents,
                              TYPEFLAG_FCANCREATE | TYPEFLAG_FHIDDEN, applicationEvents.Get()));
    RETURN_IF_FAILED(AddClass(library.Get(), L"DebuggerEvents", eolwise::CLSID_DebuggerEvents,
                              TYPEFLAG_FCANCREATE | TYPEFLAG_FHIDDEN, debuggerEvents.Get()));
    return library->SaveAllChanges();
}

// The writer adds or drops some type flags (dispatchable on the dual interface, for one); these
// are the flags the library must carry, in type-info order.
constexpr std::uint32_t kTypeFlags[] = {
    TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE,
    TYPEFLAG_FCANCREATE,
    TYPEFLAG_FCANCREATE | TYPEFLAG_FHIDDEN,
    TYPEFLAG_FCANCREATE | TYPEFLAG_FHIDDEN,
};

// Copies the bytes because the offset may not be aligned for a 32-bit read. There is no bounds
// check: the caller must have made sure that offset + 4 lies within the file.
std::uint32_t ReadWord(const std::vector<char>& file, size_t offset) {
    std::uint32_t value = 0;
    std::memcpy(&value, file.data() + offset, sizeof(value));
    return value;
}

// Sets each type-info record's flags word in the written file. The layout is the MSFT form: a
// 0x54-byte header, an optional help-DLL word, one offset per type info, then the segment
// directory whose first segment holds the 0x64-byte type-info records.
HRESULT SetStoredTypeFlags(const wchar_t* path) {
    std::vector<char> file;
    {
        // The inner block closes the input before the same path is reopened for writing. If the
        // file can't be opened, the vector stays empty and the size check below rejects it.
        std::ifstream in(path, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    constexpr size_t kHeaderSize = 0x54;
    constexpr size_t kRecordSize = 0x64;
    constexpr size_t kFlagsOffset = 0x30;
    RETURN_HR_IF(E_FAIL, file.size() < kHeaderSize || std::memcmp(file.data(), "MSFT", 4) != 0);
    const std::uint32_t count = ReadWord(file, 0x20);
    RETURN_HR_IF(E_FAIL, count != std::size(kTypeFlags));
    // With four type infos the directory starts at 0x54 + 16 = 0x64, or at 0x68 when flag 0x100
    // announces the extra word.
    const size_t directory = kHeaderSize + ((ReadWord(file, 0x14) & 0x100) != 0 ? 4 : 0) +
                             4 * static_cast<size_t>(count);
    // Eight bytes cover the two words read next, the first segment's offset and its length.
    RETURN_HR_IF(E_FAIL, file.size() < directory + 8);
    const size_t records = ReadWord(file, directory);
    // Four records need 400 bytes, both within the segment's stated length and within the file
    // itself.
    RETURN_HR_IF(E_FAIL, ReadWord(file, directory + 4) < count * kRecordSize ||
                             file.size() < records + count * kRecordSize);
    for (size_t i = 0; i < count; ++i) {
        // For i = 2 the flags word lies at records + 0xC8 + 0x30, which is records + 0xF8.
        std::memcpy(file.data() + records + i * kRecordSize + kFlagsOffset, &kTypeFlags[i],
                    sizeof(kTypeFlags[i]));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    return out ? S_OK : E_FAIL;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: typelib_builder <output.tlb> <devshl.dll> <devdbg.pkg>\n");
        return 2;
    }
    HRESULT hr = Build(argv[1], argv[2], argv[3]);
    // The flags can be patched only after Build has saved the file and released its writer on
    // return.
    if (SUCCEEDED(hr)) {
        hr = SetStoredTypeFlags(argv[1]);
    }
    if (FAILED(hr)) {
        std::fprintf(stderr, "typelib_builder: failed, 0x%08lX\n", static_cast<unsigned long>(hr));
        return 1;
    }
    return 0;
}
