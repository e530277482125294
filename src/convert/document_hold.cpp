#include "convert/document_hold.h"

#include "framework/fault_injection.h"
#include "framework/file_exception.h"

namespace eolwise {

namespace {

// Indexers, virus scanners and hosts reading a file back hold it for a moment: the hold is tried
// again for a while before the document counts as in use.
constexpr DWORD kBusyWait = 1000;
constexpr DWORD kBusyRetry = 10;

bool Busy(const framework::FileException& e) {
    return e.osError() == ERROR_SHARING_VIOLATION || e.osError() == ERROR_LOCK_VIOLATION;
}

} // namespace

Hold HoldDocument(framework::File& document, const char* path) {
    if (framework::FaultInjected(framework::FaultSite::Hold)) {
        return Hold::InUse;
    }
    const DWORD start = GetTickCount();
    for (;;) {
        try {
            document.Open(path, framework::File::modeReadWrite);
            return Hold::Held;
        } catch (const framework::FileException& e) {
            if (!Busy(e)) {
                throw;
            }
        }
        if (GetTickCount() - start >= kBusyWait) {
            return Hold::InUse;
        }
        Sleep(kBusyRetry);
    }
}

} // namespace eolwise
