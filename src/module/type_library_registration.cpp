/*
 * Finds the module's type library, in the module's own file or in the ".tlb" file of the same
 * name, and registers it. The path that worked is carried on in loadedPath, so the registered path
 * and the help directory come from the same file.
 */
#include "module/type_library_registration.h"

#include "module/module_path.h"

#include "framework/owners.h"
#include "framework/result.h"

#include <oleauto.h>

#include <cwchar>

namespace eolwise {

bool TypeLibraryFallbackPath(const wchar_t* path, wchar_t (&fallback)[MAX_PATH]) {
    // No half of a UTF-16 pair is a ".": each unit is a character here.
    const wchar_t* dot = std::wcsrchr(path, L'.');
    // "C:\a\mod.dll" gives keep 8, and so "C:\a\mod.tlb".
    const size_t keep = dot != nullptr ? static_cast<size_t>(dot - path) : std::wcslen(path);
    constexpr wchar_t kExtension[] = L".tlb";
    // Counts the terminator, 5 in all: the copy below ends the string, and keep may be 255 at
    // most.
    constexpr size_t kExtensionLength = sizeof(kExtension) / sizeof(kExtension[0]);
    if (keep + kExtensionLength > MAX_PATH) {
        return false;
    }
    std::wmemcpy(fallback, path, keep);
    std::wmemcpy(fallback + keep, kExtension, kExtensionLength);
    return true;
}

void HelpDirectory(const wchar_t* path, wchar_t (&directory)[MAX_PATH]) {
    size_t keep = 0;
    // The bound holds keep to MAX_PATH - 1, which leaves room for the terminator. "C:\a\mod.dll"
    // gives keep 5, "C:\a\".
    for (size_t i = 0; path[i] != L'\0' && i < MAX_PATH - 1; ++i) {
        if (path[i] == L'\\' || path[i] == L'/' || path[i] == L':') {
            keep = i + 1;
        }
    }
    std::wmemcpy(directory, path, keep);
    directory[keep] = L'\0';
}

HRESULT RegisterEmbeddedTypeLibrary() {
    wchar_t path[MAX_PATH];
    RETURN_IF_FAILED(ModuleFileName(path));
    wchar_t fallback[MAX_PATH];
    wchar_t* loadedPath = path;
    framework::ComPtr<ITypeLib> library;
    if (FAILED(LoadTypeLib(path, &library))) {
        RETURN_HR_IF(framework::HResultFromWin32(ERROR_FILENAME_EXCED_RANGE),
                     !TypeLibraryFallbackPath(path, fallback));
        RETURN_IF_FAILED(LoadTypeLib(fallback, &library));
        loadedPath = fallback;
    }
    wchar_t helpDirectory[MAX_PATH];
    HelpDirectory(loadedPath, helpDirectory);
    return RegisterTypeLib(library.Get(), loadedPath, helpDirectory);
}

} // namespace eolwise
