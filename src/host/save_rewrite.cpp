#include "host/save_rewrite.h"

#include "convert/rewrite_file.h"
#include "framework/file_code_page.h"
#include "framework/message_box.h"
#include "framework/owners.h"
#include "host/end_of_line_rule.h"
#include "host/rewrite_note_value.h"
#include "settings/git_attributes_setting.h"

#include <new>
#include <string>

namespace eolwise {

void ShowSaveReport(const SaveReport& report) noexcept {
    report.ForEachMessage([](const char* text) { framework::ShowMessageBox(text, MB_OK); });
}

void RewriteSavedDocument(IApplication* application, IDispatch* savedDocument, LineEndingMode mode,
                          bool followEditorConfig) noexcept {
    const RulesFollowed followed{followEditorConfig, FollowGitAttributes};
    if (mode == LineEndingMode::Default && !followed.Any()) {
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
        const std::wstring name(fullName.get(), SysStringLen(fullName.get()));
        const SaveTransform transform = followed.Any()
                                            ? DecideEndOfLine(name, mode, followed).Transform()
                                            : SaveTransform{mode};
        if (!transform.CanChange()) {
            return;
        }
        std::string path;
        if (!framework::NarrowExactly(name, framework::FileCodePage(), path)) {
            framework::ShowMessageBox(("The file " + framework::AsShown(name) +
                                       " was not converted: its name has characters that the "
                                       "system's code page cannot hold.")
                                          .c_str(),
                                      MB_OK);
            return;
        }
        ShowSaveReport(RewriteFile(path.c_str(), transform, RewriteJournalPlace()));
    } catch (const std::bad_alloc&) {
        // No room for the path or the rules: nothing was touched.
    }
}

} // namespace eolwise
