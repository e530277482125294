#pragma once

// Registration of the type library that the module carries as its resource "TYPELIB" 1.

#include <windows.h>

namespace eolwise {

// Loads the library from the module's file, else from the same path ending in ".tlb", and
// registers it with its help directory. The paths are the module's wide name, whatever the ANSI
// code page can hold.
HRESULT RegisterEmbeddedTypeLibrary();

// path with everything from its last "." (its end when there is none) replaced by ".tlb";
// false, and nothing written, when that would not fit.
bool TypeLibraryFallbackPath(const wchar_t* path, wchar_t (&fallback)[MAX_PATH]);

// path cut right after its last "\", "/" or ":"; empty when it has none.
void HelpDirectory(const wchar_t* path, wchar_t (&directory)[MAX_PATH]);

} // namespace eolwise
