#include "host/save_rewrite.h"

#include "convert/rewrite_file.h"
#include "framework/message_box.h"
#include "framework/owners.h"
#include "host/rewrite_note_value.h"

#include <new>
#include <string>

namespace eolwise {

namespace {

// The code page in which the file functions read a narrow name: the ANSI one, or the OEM one
// once the host has called SetFileApisToOEM.
UINT FileCodePage() {
    return AreFileApisANSI() ? CP_ACP : CP_OEMCP;
}

// The text in the code page, with "?" for a character that has no exact counterpart there. False
// for such a text: as a path, a near counterpart could name another file.
bool Narrow(BSTR text, UINT codePage, std::string& narrow) {
    const int length = static_cast<int>(SysStringLen(text));
    narrow.clear();
    if (length == 0) {
        return true;
    }
    const bool utf8 = (codePage == CP_ACP ? GetACP() : GetOEMCP()) == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL inexact = FALSE;
    BOOL* const inexactOut = utf8 ? nullptr : &inexact;
    const int size =
        WideCharToMultiByte(codePage, flags, text, length, nullptr, 0, nullptr, inexactOut);
    if (size <= 0) {
        return false;
    }
    narrow.resize(static_cast<std::size_t>(size));
    const int written =
        WideCharToMultiByte(codePage, flags, text, length, &narrow[0], size, nullptr, inexactOut);
    return written == size && !inexact;
}

} // namespace

void RewriteSavedDocument(IApplication* application, IDispatch* savedDocument,
                          LineEndingMode mode) noexcept {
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
        std::string path;
        if (!Narrow(fullName.get(), FileCodePage(), path)) {
            // Message boxes read narrow text as ANSI, whatever the file functions do.
            std::string shown;
            Narrow(fullName.get(), CP_ACP, shown);
            framework::ShowMessageBox(("The file " + shown +
                                       " was not converted: its name has characters that the "
                                       "system's code page cannot hold.")
                                          .c_str(),
                                      MB_OK);
            return;
        }
        RewriteFile(path.c_str(), mode, RewriteNoteValue());
    } catch (const std::bad_alloc&) {
        // No room for the path: nothing was touched.
    }
}

} // namespace eolwise
