#include "module/type_library_registration.h"

#include "module/module_path.h"

#include "framework/owners.h"
#include "framework/result.h"

#include <oleauto.h>

#include <cstring>
#include <cwchar>

namespace eolwise {

namespace {

HRESULT LoadFrom(const char* path, wchar_t (&widePath)[MAX_PATH],
                 framework::ComPtr<ITypeLib>& library) {
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, MAX_PATH) == 0) {
        return framework::HResultFromWin32(GetLastError());
    }
    return LoadTypeLib(widePath, &library);
}

} // namespace

bool TypeLibraryFallbackPath(const char* path, char (&fallback)[MAX_PATH]) {
    const char* dot = nullptr;
    const char* end = path;
    for (; *end != '\0'; end = CharNextA(end)) {
        if (*end == '.') {
            dot = end;
        }
    }
    const size_t keep = static_cast<size_t>((dot != nullptr ? dot : end) - path);
    constexpr char kExtension[] = ".tlb";
    if (keep + sizeof(kExtension) > MAX_PATH) {
        return false;
    }
    std::memcpy(fallback, path, keep);
    std::memcpy(fallback + keep, kExtension, sizeof(kExtension));
    return true;
}

void HelpDirectory(const wchar_t* path, wchar_t (&directory)[MAX_PATH]) {
    size_t keep = 0;
    for (size_t i = 0; path[i] != L'\0' && i < MAX_PATH - 1; ++i) {
        if (path[i] == L'\\' || path[i] == L'/' || path[i] == L':') {
            keep = i + 1;
        }
    }
    std::wmemcpy(directory, path, keep);
    directory[keep] = L'\0';
}

HRESULT RegisterEmbeddedTypeLibrary() {
    char path[MAX_PATH];
    RETURN_IF_FAILED(ModuleFileName(path));
    wchar_t loadedPath[MAX_PATH];
    framework::ComPtr<ITypeLib> library;
    HRESULT hr = LoadFrom(path, loadedPath, library);
    if (FAILED(hr)) {
        char fallback[MAX_PATH];
        RETURN_HR_IF(framework::HResultFromWin32(ERROR_FILENAME_EXCED_RANGE),
                     !TypeLibraryFallbackPath(path, fallback));
        RETURN_IF_FAILED(LoadFrom(fallback, loadedPath, library));
    }
    wchar_t helpDirectory[MAX_PATH];
    HelpDirectory(loadedPath, helpDirectory);
    return RegisterTypeLib(library.Get(), loadedPath, helpDirectory);
}

} // namespace eolwise
