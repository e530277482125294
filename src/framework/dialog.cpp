/*
 * Runs a modal dialog and routes its messages to handlers found in message maps. DoModal passes
 * the object as the creation parameter; DialogProc stores it in the window at WM_INITDIALOG and
 * from then on hands messages to Dispatch, which looks up an entry and calls it. The message in
 * hand is kept in current_ so that Default can replay it to the dialog manager. The exchanges and
 * EndDialog need window_, which InitDialog sets and DoModal clears.
 */
#include "framework/dialog.h"

#include "framework/module_state.h"
#include "framework/window_placement.h"

namespace framework {

namespace {

// The modal dialog this thread runs innermost: a dialog opened without a parent belongs to it.
thread_local HWND t_activeModal = nullptr;

bool IsControlColor(UINT message) {
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

} // namespace

Dialog::Dialog(UINT templateId, HWND parent) : templateId_(templateId), parent_(parent) {}

Dialog::~Dialog() = default;

INT_PTR Dialog::DoModal() {
    // Nested dialogs form a stack through this local: the inner one's InitDialog replaces
    // t_activeModal, and the outer window is put back after the run.
    const HWND previous = t_activeModal;
    owner_ = parent_ != nullptr ? parent_ : previous;
    const INT_PTR result = DialogBoxParamA(ResourceInstance(), MAKEINTRESOURCEA(templateId_),
                                           owner_, DialogProc, reinterpret_cast<LPARAM>(this));
    t_activeModal = previous;
    window_ = nullptr;
    return result;
}

bool Dialog::UpdateData(bool saveAndValidate) {
    DataExchange dx(window_, saveAndValidate);
    DoDataExchange(dx);
    return !dx.Failed();
}

const MessageMap* Dialog::GetMessageMap() const {
    static const MessageMapEntry entries[] = {
        OnClicked<Dialog, &Dialog::OnOK>(IDOK),
        OnClicked<Dialog, &Dialog::OnCancel>(IDCANCEL),
    };
    static const MessageMap map = MakeMessageMap(nullptr, entries);
    return &map;
}

void Dialog::DoDataExchange(DataExchange&) {}

BOOL Dialog::OnInitDialog() {
    UpdateData(false);
    return TRUE;
}

void Dialog::OnOK() {
    if (!UpdateData(true)) {
        return;
    }
    EndDialog(IDOK);
}

void Dialog::OnCancel() {
    EndDialog(IDCANCEL);
}

// The system only marks the dialog to end here; the window goes after the handler returns, so code
// after this call still has its controls.
void Dialog::EndDialog(INT_PTR result) {
    ::EndDialog(window_, result);
}

HBRUSH Dialog::OnCtlColor(HDC, HWND, UINT) {
    return reinterpret_cast<HBRUSH>(Default());
}

LRESULT Dialog::Default() {
    // The dialog manager calls the dialog procedure first; it declines that one call.
    defaulting_ = true;
    const LRESULT result = DefDlgProcA(window_, current_.message, current_.wParam, current_.lParam);
    defaulting_ = false;
    return result;
}

INT_PTR CALLBACK Dialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // No exception may unwind into the dialog manager: a handler that throws gets the default
    // processing instead.
    try {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrA(window, DWLP_USER, lParam);
        }
        auto* dialog = reinterpret_cast<Dialog*>(GetWindowLongPtrA(window, DWLP_USER));
        // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when no object is stored yet.
        if (dialog == nullptr) {
            return FALSE;
        }
        if (dialog->defaulting_) {
            // Cleared at once, so that messages sent during the default processing still reach
            // their handlers.
            dialog->defaulting_ = false;
            return FALSE;
        }
        if (message == WM_INITDIALOG) {
            // The result of WM_INITDIALOG is the focus answer itself, so it bypasses
            // DWLP_MSGRESULT.
            return dialog->InitDialog(window, wParam, lParam);
        }
        return dialog->Dispatch(message, wParam, lParam);
    } catch (...) {
        return FALSE;
    }
}

INT_PTR Dialog::InitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    window_ = window;
    t_activeModal = window;
    CentreWindow(window, owner_);
    current_ = {WM_INITDIALOG, wParam, lParam};
    return OnInitDialog();
}

INT_PTR Dialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    const MessageMapEntry* entry = FindEntry(message, wParam);
    if (entry == nullptr) {
        return FALSE;
    }
    // A handler may send messages that come back through here; the outer one needs its own message
    // again for a later Default.
    const CurrentMessage outer = current_;
    current_ = {message, wParam, lParam};
    const LRESULT result = entry->call(*this, message, wParam, lParam);
    current_ = outer;
    // The control-colour notifications take their brush as the procedure's own result.
    if (IsControlColor(message)) {
        return static_cast<INT_PTR>(result);
    }
    // Stored after the handler has run, since a message handled inside it writes the same slot.
    // TRUE then makes the dialog manager return this value.
    SetWindowLongPtrA(window_, DWLP_MSGRESULT, result);
    return TRUE;
}

const MessageMapEntry* Dialog::FindEntry(UINT message, WPARAM wParam) const {
    const UINT key = IsControlColor(message) ? kControlColorMessage : message;
    // The derived map comes first, so its entry hides a base entry for the same message.
    for (const MessageMap* map = GetMessageMap(); map != nullptr; map = map->base) {
        for (std::size_t i = 0; i < map->count; ++i) {
            const MessageMapEntry& entry = map->entries[i];
            if (entry.message != key) {
                continue;
            }
            // A click on Cancel has IDCANCEL (2) in the low word and BN_CLICKED (0) in the high
            // word; both must match.
            if (key == WM_COMMAND && (entry.id != LOWORD(wParam) || entry.code != HIWORD(wParam))) {
                continue;
            }
            return &entry;
        }
    }
    return nullptr;
}

} // namespace framework
