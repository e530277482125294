// A DLL that calls one function that Windows XP lacks, for the import check to refuse.
#include <windows.h>

__declspec(dllexport) ULONGLONG Uptime(void) {
    return GetTickCount64();
}
