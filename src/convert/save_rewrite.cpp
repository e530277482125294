#include "convert/save_rewrite.h"

#include "convert/rewrite_file.h"
#include "framework/owners.h"
#include "settings/mode_setting.h"

#include <new>
#include <string>

namespace eolwise {

namespace {

// The path in the system's ANSI code page, which every file operation of the rewrite takes.
std::string ToAnsi(BSTR text) {
    const int length = static_cast<int>(SysStringLen(text));
    if (length == 0) {
        return std::string();
    }
    const int size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_ACP, 0, text, length, &narrow[0], size, nullptr, nullptr);
    }
    return narrow;
}

} // namespace

void RewriteSavedDocument(IApplication* application, IDispatch* savedDocument) noexcept {
    const LineEndingMode mode = CurrentMode;
    if (mode == LineEndingMode::Default) {
        return;
    }
    framework::ComPtr<IDispatch> document = savedDocument;
    if (!document && application != nullptr) {
        // Only whether a document came back counts, not the call's result.
        application->get_ActiveDocument(document.ReleaseAndGetAddressOf());
    }
    if (!document) {
        return;
    }
    // The host's documents all start with the generic document's slots: FullName is slot 8.
    auto* generic = static_cast<IGenericDocument*>(document.Get());
    framework::UniqueBstr fullName;
    if (FAILED(generic->get_FullName(fullName.put())) || !fullName) {
        return;
    }
    try {
        RewriteFile(ToAnsi(fullName.get()).c_str(), mode);
    } catch (const std::bad_alloc&) {
        // No room for the path: nothing was touched.
    }
}

} // namespace eolwise
