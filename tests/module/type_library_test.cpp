// The type library in the built DLL, read back through Wine's type-library loader, and as
// stored in the DLL's resource "TYPELIB" 1.

#include "build_paths.h"

#include "guids.h"
#include "product_names.h"
#include "host/devstudio.h"

#include "framework/owners.h"

#include "hresult.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using eolwise::test::DllPath;
using eolwise::test::Wide;
using eolwise::test::WindowsPath;
using framework::ComPtr;
using framework::UniqueBstr;

// GUIDs are compared as text throughout, so that a mismatch prints both in readable form.
std::string GuidText(REFGUID guid) {
    wchar_t text[39] = {};
    StringFromGUID2(guid, text, 39);
    return std::string(text, text + 38);
}

std::string Narrow(BSTR text) {
    // Null is told apart from an empty string, because the tests want to see that a help text was
    // never stored.
    return text == nullptr ? "<null>" : std::string(text, text + SysStringLen(text));
}

// The host's libraries are registered where the host is installed; here the stand-ins are, for
// the time of the test, so that references into them resolve as they would there.
class TypeLibraryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const char* name : {"devshl.dll", "devdbg.pkg"}) {
            // Not const, because RegisterTypeLib takes its path as a pointer to writable
            // characters.
            std::wstring path =
                Wide(WindowsPath((std::string(EOLWISE_TYPELIB_DIR) + "/" + name).c_str()));
            ComPtr<ITypeLib> library;
            ASSERT_HR(LoadTypeLib(path.c_str(), &library), S_OK) << name;
            // Loading by full path does not register a library, so it takes a call of its own.
            // References into these libraries are resolved through the registry by identifier and
            // version.
            ASSERT_HR(RegisterTypeLib(library.Get(), path.data(), nullptr), S_OK) << name;
        }
    }
    static void TearDownTestSuite() {
        // Registry entries outlast the process, so they are removed by the same identifiers, at
        // version 6.0 and neutral language.
        UnRegisterTypeLib(kShellLibrary, 6, 0, 0, SYS_WIN32);
        UnRegisterTypeLib(kDebuggerLibrary, 6, 0, 0, SYS_WIN32);
    }

    void SetUp() override {
        ASSERT_HR(LoadTypeLib(Wide(DllPath()).c_str(), &library_), S_OK) << DllPath();
    }

    // Reports a failure without ending the test and then returns null, which Attributes accepts
    // and other callers have to check.
    ComPtr<ITypeInfo> TypeInfo(UINT index) {
        ComPtr<ITypeInfo> info;
        EXPECT_HR(library_->GetTypeInfo(index, &info), S_OK) << "type info " << index;
        return info;
    }

    // The identifiers serve twice: for unregistering, and as the libraries in which the event
    // classes' default interfaces must be found.
    static constexpr GUID kShellLibrary = {
        0xB3CF8E20, 0x19B6, 0x11CF, {0x8E, 0x4D, 0x00, 0xAA, 0x00, 0x42, 0x54, 0xC4}};
    static constexpr GUID kDebuggerLibrary = {
        0x34C63000, 0xAE64, 0x11CF, {0xAB, 0x59, 0x00, 0xAA, 0x00, 0xC0, 0x91, 0xA1}};

    ComPtr<ITypeLib> library_;
};

// Copies of the attributes, so that nothing is left to release on a failed assertion.
TYPEATTR Attributes(ITypeInfo* info) {
    TYPEATTR* attributes = nullptr;
    // Stays all zero for a null or failing type info, so comparisons fail instead of crashing.
    // Pointers inside the copied structure are no longer valid after the release; callers read
    // only its plain members.
    TYPEATTR copy = {};
    if (info != nullptr && info->GetTypeAttr(&attributes) == S_OK) {
        copy = *attributes;
        info->ReleaseTypeAttr(attributes);
    }
    return copy;
}

TEST_F(TypeLibraryTest, LibraryAttributes) {
    TLIBATTR* attributes = nullptr;
    ASSERT_HR(library_->GetLibAttr(&attributes), S_OK);
    // Copied and released at once, so a failing check further down leaves nothing held.
    const TLIBATTR copy = *attributes;
    library_->ReleaseTLibAttr(attributes);
    EXPECT_EQ(GuidText(copy.guid), GuidText(eolwise::LIBID_Eolwise));
    EXPECT_EQ(copy.lcid, 0x409u);
    EXPECT_EQ(copy.syskind, SYS_WIN32);
    EXPECT_EQ(copy.wMajorVerNum, 1);
    EXPECT_EQ(copy.wMinorVerNum, 0);
    // The loader adds "has a disk image" to what is stored.
    EXPECT_EQ(copy.wLibFlags & ~LIBFLAG_FHASDISKIMAGE, 0) << "got flags " << copy.wLibFlags;

    UniqueBstr name, help, helpFile;
    // The expected context is 0, so the preset of 99 exposes a call that leaves it unwritten.
    DWORD helpContext = 99;
    // The index -1 asks for the documentation of the library itself instead of one of its types.
    ASSERT_HR(library_->GetDocumentation(-1, name.put(), help.put(), &helpContext, helpFile.put()),
              S_OK);
    EXPECT_EQ(Narrow(name.get()), "Eolwise");
    EXPECT_EQ(Narrow(help.get()), EOLWISE_TYPE_LIBRARY_HELP);
    EXPECT_EQ(helpContext, 0u);
    EXPECT_EQ(Narrow(helpFile.get()), "<null>");
}

struct EntryCase {
    const char* name;
    TYPEKIND kind;
    const GUID* guid;
};

// The order matters: a position here is the type info's index in the library, and other tests use
// it as such.
const EntryCase kEntries[] = {
    {"ICommands", TKIND_DISPATCH, &eolwise::IID_ICommands},
    {"Commands", TKIND_COCLASS, &eolwise::CLSID_Commands},
    {"ApplicationEvents", TKIND_COCLASS, &eolwise::CLSID_ApplicationEvents},
    {"DebuggerEvents", TKIND_COCLASS, &eolwise::CLSID_DebuggerEvents},
};

TEST_F(TypeLibraryTest, FourEntriesWithNamesKindsGuidsAndVersions) {
    ASSERT_EQ(library_->GetTypeInfoCount(), std::size(kEntries));
    for (UINT i = 0; i < std::size(kEntries); ++i) {
        const EntryCase& expected = kEntries[i];
        // The temporary owner lives until the end of the statement, long enough for the attributes
        // to be copied out of it.
        const TYPEATTR attributes = Attributes(TypeInfo(i).Get());
        EXPECT_EQ(attributes.typekind, expected.kind) << expected.name;
        EXPECT_EQ(GuidText(attributes.guid), GuidText(*expected.guid)) << expected.name;
        EXPECT_EQ(attributes.wMajorVerNum, 0) << expected.name;
        EXPECT_EQ(attributes.wMinorVerNum, 0) << expected.name;

        UniqueBstr name, help;
        ASSERT_HR(library_->GetDocumentation(i, name.put(), help.put(), nullptr, nullptr), S_OK);
        EXPECT_EQ(Narrow(name.get()), expected.name);
        EXPECT_EQ(Narrow(help.get()), "<null>") << expected.name;
    }
}

TEST_F(TypeLibraryTest, ClassFlagsAndTheirOneDefaultInterfaceFromTheRightLibrary) {
    struct ClassCase {
        // Index of the class both in the library and in kEntries, which supplies its name.
        UINT index;
        WORD flags;
        const GUID* interfaceId;
        const GUID* library;
    };
    const ClassCase cases[] = {
        {1, TYPEFLAG_FCANCREATE, &eolwise::IID_ICommands, &eolwise::LIBID_Eolwise},
        {2, TYPEFLAG_FCANCREATE | TYPEFLAG_FHIDDEN, &__uuidof(eolwise::IApplicationEvents),
         &kShellLibrary},
        {3, TYPEFLAG_FCANCREATE | TYPEFLAG_FHIDDEN, &__uuidof(eolwise::IDebuggerEvents),
         &kDebuggerLibrary},
    };
    for (const ClassCase& c : cases) {
        const char* name = kEntries[c.index].name;
        const ComPtr<ITypeInfo> info = TypeInfo(c.index);
        ASSERT_TRUE(info) << name;
        const TYPEATTR attributes = Attributes(info.Get());
        // Compared whole, so an additional flag fails as much as an absent one.
        EXPECT_EQ(attributes.wTypeFlags, c.flags) << name;
        ASSERT_EQ(attributes.cImplTypes, 1) << name;
        // Preset to a value that is no valid combination expected here, so an unwritten result
        // cannot pass.
        INT implFlags = -1;
        ASSERT_HR(info->GetImplTypeFlags(0, &implFlags), S_OK) << name;
        EXPECT_EQ(implFlags, IMPLTYPEFLAG_FDEFAULT) << name;

        HREFTYPE reference = 0;
        // The handle has meaning only for the type info that gave it out, so it is resolved
        // through the same one. For the two event classes this leads into another library, which
        // has to be registered by then.
        ASSERT_HR(info->GetRefTypeOfImplType(0, &reference), S_OK) << name;
        ComPtr<ITypeInfo> implemented;
        ASSERT_HR(info->GetRefTypeInfo(reference, &implemented), S_OK) << name;
        const TYPEATTR implementedAttributes = Attributes(implemented.Get());
        EXPECT_EQ(GuidText(implementedAttributes.guid), GuidText(*c.interfaceId)) << name;
        EXPECT_EQ(implementedAttributes.typekind, TKIND_DISPATCH) << name;

        ComPtr<ITypeLib> container;
        UINT index = 0;
        // The same interface identifier could be declared in several libraries, so the library it
        // was actually resolved from is checked too.
        ASSERT_HR(implemented->GetContainingTypeLib(&container, &index), S_OK) << name;
        TLIBATTR* libraryAttributes = nullptr;
        ASSERT_HR(container->GetLibAttr(&libraryAttributes), S_OK);
        // An expectation, so that the release after it is reached in either case.
        EXPECT_EQ(GuidText(libraryAttributes->guid), GuidText(*c.library)) << name;
        container->ReleaseTLibAttr(libraryAttributes);
    }
}

TEST_F(TypeLibraryTest, ICommandsIsDualWithItsOneMethodAtDispid1AndOffset28) {
    const ComPtr<ITypeInfo> dispatchView = TypeInfo(0);
    ASSERT_TRUE(dispatchView);
    const TYPEATTR dispatchAttributes = Attributes(dispatchView.Get());
    // Only these two bits are checked in the dispatch view; the full set of flags is compared on
    // the v-table view below.
    EXPECT_EQ(dispatchAttributes.wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE),
              TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE)
        << "got flags 0x" << std::hex << dispatchAttributes.wTypeFlags;

    // GetIDsOfNames declares its names without const, hence the cast.
    LPOLESTR name = const_cast<LPOLESTR>(L"EolwiseCommandMethod");
    MEMBERID id = 0;
    ASSERT_HR(dispatchView->GetIDsOfNames(&name, 1, &id), S_OK);
    EXPECT_EQ(id, 1);

    // The v-table view: IDispatch's seven slots, then the method.
    HREFTYPE vtableReference = 0;
    // For a dual interface, the index -1 asks for the other half of the pair: from the dispatch
    // view to the v-table view.
    ASSERT_HR(dispatchView->GetRefTypeOfImplType(-1, &vtableReference), S_OK);
    ComPtr<ITypeInfo> vtableView;
    ASSERT_HR(dispatchView->GetRefTypeInfo(vtableReference, &vtableView), S_OK);
    const TYPEATTR attributes = Attributes(vtableView.Get());
    EXPECT_EQ(attributes.typekind, TKIND_INTERFACE);
    EXPECT_EQ(attributes.wTypeFlags,
              TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE)
        << "got flags 0x" << std::hex << attributes.wTypeFlags;
    // cFuncs counts only the interface's own method, while the table size includes the inherited
    // slots: three of IUnknown, four of IDispatch and this one make eight.
    EXPECT_EQ(attributes.cFuncs, 1);
    EXPECT_EQ(attributes.cbSizeVft, 8 * sizeof(void*));

    HREFTYPE baseReference = 0;
    ASSERT_HR(vtableView->GetRefTypeOfImplType(0, &baseReference), S_OK);
    ComPtr<ITypeInfo> base;
    ASSERT_HR(vtableView->GetRefTypeInfo(baseReference, &base), S_OK);
    EXPECT_EQ(GuidText(Attributes(base.Get()).guid), GuidText(IID_IDispatch));

    FUNCDESC* function = nullptr;
    ASSERT_HR(vtableView->GetFuncDesc(0, &function), S_OK);
    // Only plain members of the copy are read, since what its pointers lead to belongs to the
    // released description.
    const FUNCDESC copy = *function;
    vtableView->ReleaseFuncDesc(function);
    EXPECT_EQ(copy.memid, 1);
    EXPECT_EQ(copy.invkind, INVOKE_FUNC);
    EXPECT_EQ(copy.funckind, FUNC_PUREVIRTUAL);
    EXPECT_EQ(copy.callconv, CC_STDCALL);
    // The offset is in bytes: seven inherited slots of 4 bytes each in a 32-bit process.
    EXPECT_EQ(copy.oVft, 28);
    EXPECT_EQ(copy.elemdescFunc.tdesc.vt, VT_HRESULT);
    EXPECT_EQ(copy.cParams, 0);
    EXPECT_EQ(copy.cParamsOpt, 0);
    EXPECT_EQ(copy.wFuncFlags, 0);

    UniqueBstr methodName, help;
    DWORD helpContext = 99;
    // Here the first argument is the method's member id, 1, and not its position, which is 0.
    ASSERT_HR(vtableView->GetDocumentation(1, methodName.put(), help.put(), &helpContext, nullptr),
              S_OK);
    EXPECT_EQ(Narrow(methodName.get()), "EolwiseCommandMethod");
    EXPECT_EQ(Narrow(help.get()), "<null>");
    EXPECT_EQ(helpContext, 0u);
}

// What the loader does not show: the flags as stored and the imported libraries in order. The
// resource is in the MSFT form: a 0x54-byte header, an optional help-DLL word, one offset per
// type info, then a directory of 16-byte segment entries (0: type infos, 0x64 bytes each, flags
// at +0x30; 2: imported files).
class StoredTypeLibrary {
public:
    explicit StoredTypeLibrary(const std::string& dll) {
        // Opened as a data file, the DLL is mapped without running its code. If this or the search
        // for the resource fails, the bytes stay empty and IsMsft answers false.
        const HMODULE module = LoadLibraryExA(dll.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (module == nullptr) {
            return;
        }
        if (const HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(1), "TYPELIB")) {
            const auto* data =
                static_cast<const char*>(LockResource(LoadResource(module, resource)));
            // The resource lies inside the mapped file, so its bytes have to be copied before the
            // module is freed.
            bytes_.assign(data, data + SizeofResource(module, resource));
        }
        FreeLibrary(module);
    }

    // Has to hold before the other readers mean anything, as they rely on this header's layout.
    bool IsMsft() const {
        return bytes_.size() > 0x54 && std::memcmp(bytes_.data(), "MSFT", 4) == 0;
    }
    // Copies the bytes because an offset need not be aligned. A word that would reach past the end
    // reads as 0, so a damaged library yields wrong values and failed expectations instead of a
    // stray read.
    std::uint32_t Word(size_t offset) const {
        std::uint32_t value = 0;
        if (offset + 4 <= bytes_.size()) {
            std::memcpy(&value, bytes_.data() + offset, 4);
        }
        return value;
    }
    size_t Segment(int index) const {
        // The word at 0x20 is the number of type infos, and bit 0x100 at 0x14 tells whether the
        // help-DLL word is there. With four type infos and no such word, the directory starts at
        // 0x54 + 16 = 0x64, and segment 2 has its entry at 0x84.
        return 0x54 + ((Word(0x14) & 0x100) != 0 ? 4 : 0) + 4 * Word(0x20) + 16 * index;
    }
    std::uint32_t TypeFlags(UINT index) const {
        // A segment entry begins with the segment's offset in the resource. The flags of type info
        // 1 are thus at that offset plus 0x64 + 0x30 = 0x94.
        return Word(Word(Segment(0)) + 0x64 * index + 0x30);
    }

    struct Import {
        std::string name;
        std::uint32_t lcid;
        std::uint32_t version;
    };
    std::vector<Import> Imports() const {
        std::vector<Import> imports;
        const size_t begin = Word(Segment(2));
        // The entry's first word is the offset of the segment, the second its length in bytes.
        const size_t end = begin + Word(Segment(2) + 4);
        // Each import has 14 fixed bytes before its name. The loop ends when fewer remain, and
        // does not start if the segment would reach beyond the resource.
        for (size_t at = begin; at + 14 <= end && end <= bytes_.size();) {
            // The length is a 16-bit field whose low two bits serve another purpose. The mask
            // removes the first two characters of the name, which the 4-byte read takes in as
            // well.
            const size_t length = (Word(at + 12) & 0xFFFF) >> 2;
            imports.push_back(
                {std::string(bytes_.data() + at + 14, length), Word(at + 4), Word(at + 8)});
            // Entries start at multiples of 4: "stdole2.tlb" has 11 characters, so 14 + 11 = 25 is
            // rounded up to 28, while "devshl.dll" with 10 takes exactly 24.
            at += (14 + length + 3) & ~size_t{3};
        }
        return imports;
    }

private:
    std::vector<char> bytes_;
};

TEST_F(TypeLibraryTest, StoredFlagsAndImportsInOrder) {
    const StoredTypeLibrary stored(DllPath());
    ASSERT_TRUE(stored.IsMsft()) << "resource TYPELIB 1 missing or not in the MSFT form";
    // In the order of kEntries. The interface's stored flags include the automation flag, which
    // the dispatch view's check above leaves aside.
    const std::uint32_t flags[] = {
        TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE, TYPEFLAG_FCANCREATE,
        TYPEFLAG_FCANCREATE | TYPEFLAG_FHIDDEN, TYPEFLAG_FCANCREATE | TYPEFLAG_FHIDDEN};
    for (UINT i = 0; i < std::size(flags); ++i) {
        EXPECT_EQ(stored.TypeFlags(i), flags[i]) << kEntries[i].name;
    }

    // Version words hold the major number in the low half.
    const auto imports = stored.Imports();
    // An assertion, because the loop below indexes the three expected rows by the number of
    // imports found.
    ASSERT_EQ(imports.size(), 3u);
    // The minor number would be in the high half, so a plain 6 means version 6.0 and a plain 2
    // means 2.0.
    const StoredTypeLibrary::Import expected[] = {
        {"stdole2.tlb", 0, 2}, {"devshl.dll", 0, 6}, {"devdbg.pkg", 0, 6}};
    for (size_t i = 0; i < imports.size(); ++i) {
        EXPECT_EQ(imports[i].name, expected[i].name) << "import " << i;
        EXPECT_EQ(imports[i].lcid, expected[i].lcid) << expected[i].name;
        EXPECT_EQ(imports[i].version, expected[i].version) << expected[i].name;
    }
}

} // namespace
