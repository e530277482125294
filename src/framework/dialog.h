#pragma once

// A modal dialog bound to a dialog template of the current module's resources. Derived classes
// add handlers through their message map, which chains to this one, and exchange their members
// with the controls in DoDataExchange.

#include "framework/data_exchange.h"
#include "framework/message_map.h"

#include <windows.h>

namespace framework {

class Dialog {
public:
    // parent may be null: the dialog then belongs to the modal dialog that this thread is
    // running, if any.
    Dialog(UINT templateId, HWND parent);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Creates the dialog from its template and runs it until it ends: IDOK, IDCANCEL, another
    // end code, or -1 when it cannot be created.
    INT_PTR DoModal();

    // The dialog's window while it runs, else null.
    HWND Window() const { return window_; }

    // Runs DoDataExchange: out of the controls (true) or into them (false). False when an
    // exchange failed.
    bool UpdateData(bool saveAndValidate);

protected:
    virtual const MessageMap* GetMessageMap() const;
    virtual void DoDataExchange(DataExchange& dx);
    // Exchanges into the controls; returns TRUE to give the focus to the first tab stop.
    virtual BOOL OnInitDialog();
    // Exchanges out of the controls and, if that worked, ends the dialog with IDOK.
    virtual void OnOK();
    // Ends the dialog with IDCANCEL.
    virtual void OnCancel();

    void EndDialog(INT_PTR result);

    // Inside a control-colour handler: the dialog manager's colours and background brush.
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT kind);

    // The dialog manager's default processing of the message being handled.
    LRESULT Default();

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR InitDialog(HWND window, WPARAM wParam, LPARAM lParam);
    INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    const MessageMapEntry* FindEntry(UINT message, WPARAM wParam) const;

    struct CurrentMessage {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    UINT templateId_;
    HWND parent_;
    HWND owner_ = nullptr;
    HWND window_ = nullptr;
    CurrentMessage current_ = {};
    bool defaulting_ = false;
};

} // namespace framework
