#include "module/module_path.h"

#include "module/server_module_record.h"

#include "framework/result.h"

namespace eolwise {

HRESULT ModuleFileName(wchar_t (&path)[MAX_PATH]) {
    const DWORD length = GetModuleFileNameW(ServerModule.instance, path, MAX_PATH);
    if (length == 0) {
        return framework::HResultFromWin32(GetLastError());
    }
    // A name cut to the buffer's size may lack its terminator (Windows XP).
    RETURN_HR_IF(framework::HResultFromWin32(ERROR_FILENAME_EXCED_RANGE), length >= MAX_PATH);
    return S_OK;
}

} // namespace eolwise
