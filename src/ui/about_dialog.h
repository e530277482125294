#pragma once

// The About box: the product's picture, name, description, version and author, and two links
// (web page and e-mail) that turn navy under the pointer and open in the shell when clicked.

#include "framework/dialog.h"
#include "framework/static_control.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace eolwise {

// What the links hand to the shell: the web address as the link shows it, and the e-mail
// address behind "mailto:".
extern const char kWebLinkTarget[];
extern const char kMailLinkTarget[];

// Which link the pointer was last seen over.
enum HoverStateValue : std::int32_t {
    HoverInitial = 0, // no mouse move handled yet
    HoverNone = 1,
    HoverMail = 2,
    HoverWeb = 3,
};

class AboutDialog : public framework::Dialog {
public:
    explicit AboutDialog(HWND parent);
    ~AboutDialog() override;

    framework::StaticControl WebLink;
    framework::StaticControl MailLink;
    std::string VersionText;
    RECT WebLinkRect = {};
    RECT MailLinkRect = {};
    HCURSOR LinkCursor = nullptr;
    HCURSOR ArrowCursor = nullptr;
    COLORREF MailLinkColor = 0;
    COLORREF WebLinkColor = 0;
    std::int32_t HoverState = HoverInitial;

protected:
    const framework::MessageMap* GetMessageMap() const override;
    void DoDataExchange(framework::DataExchange& dx) override;
    BOOL OnInitDialog() override;

private:
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT kind);
    void OnLButtonDown(UINT flags, POINT point);
    void OnMouseMove(UINT flags, POINT point);
};

} // namespace eolwise
