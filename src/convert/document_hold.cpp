#include "convert/document_hold.h"

#include "framework/fault_injection.h"
#include "framework/file_exception.h"

namespace eolwise {

namespace {

// Indexers, virus scanners and hosts reading a file back hold it for a moment: the hold is tried
// again for a while before the document counts as in use.
constexpr DWORD kBusyWait = 1000;
constexpr DWORD kBusyRetry = 10;

} // namespace

bool InUse(const StepResult& hold) {
    return hold.error() == ERROR_SHARING_VIOLATION || hold.error() == ERROR_LOCK_VIOLATION;
}

StepResult HoldDocument(framework::File& document, const char* path) {
    if (framework::FaultInjected(framework::FaultSite::Hold)) {
        return StepResult::Failed(ERROR_SHARING_VIOLATION);
    }
    const DWORD start = GetTickCount();
    for (;;) {
        StepResult opened = StepResult::Done();
        try {
            document.Open(path, framework::File::modeReadWrite);
        } catch (const framework::FileException& e) {
            opened = StepResult::Failed(e.osError());
        }
        if (!InUse(opened) || GetTickCount() - start >= kBusyWait) {
            return opened;
        }
        Sleep(kBusyRetry);
    }
}

} // namespace eolwise
