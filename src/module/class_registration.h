#pragma once

// A class's registry entries under HKEY_CLASSES_ROOT: its ProgIDs and its class key.

#include <windows.h>

namespace eolwise {

// Threading flags: the "ThreadingModel" that the in-process server key declares.
constexpr DWORD ThreadingBoth = 2;

// The ProgID keys, then the class key with its subkeys; S_OK or the first failure that stops
// the writing (a key that cannot be created). Failed value writes are not reported.
HRESULT WriteClassRegistration(REFCLSID clsid, const char* progId,
                               const char* versionIndependentProgId, UINT descriptionId,
                               DWORD threadingFlags);

// Deletes the ProgID key trees and the class key tree; always S_OK.
HRESULT RemoveClassRegistration(REFCLSID clsid, const char* progId,
                                const char* versionIndependentProgId);

// Deletes parent\name with all its subkeys, deepest first; a Win32 error code.
LONG DeleteKeyTree(HKEY parent, const char* name);

// {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}, upper-case, as the registry holds CLSIDs.
void ClsidRegistryForm(REFCLSID clsid, char (&text)[39]);

} // namespace eolwise
