#pragma once

// A dialog's message map: a table of the messages that its class handles, each with the handler
// to call, chained to the map of the base class. Messages that no map names get the dialog
// manager's default processing.

#include <windows.h>
#include <windowsx.h>

#include <cstddef>

namespace framework {

class Dialog;

// The map's key for every control-colour notification (WM_CTLCOLORMSGBOX .. WM_CTLCOLORSTATIC);
// the handler receives the kind of control, CTLCOLOR_MSGBOX .. CTLCOLOR_STATIC.
constexpr UINT kControlColorMessage = WM_CTLCOLORMSGBOX;

struct MessageMapEntry {
    UINT message; // WM_COMMAND, kControlColorMessage, WM_MOUSEMOVE, WM_LBUTTONDOWN ...
    UINT code;    // WM_COMMAND only: the notification code
    UINT id;      // WM_COMMAND only: the control id
    LRESULT (*call)(Dialog& dialog, UINT message, WPARAM wParam, LPARAM lParam);
};

struct MessageMap {
    const MessageMap* base;
    const MessageMapEntry* entries;
    std::size_t count;
};

template <std::size_t N>
constexpr MessageMap MakeMessageMap(const MessageMap* base, const MessageMapEntry (&entries)[N]) {
    return MessageMap{base, entries, N};
}

// WM_COMMAND with BN_CLICKED from control id: void D::Handler().
template <typename D, void (D::*Handler)()> MessageMapEntry OnClicked(UINT id) {
    return {WM_COMMAND, BN_CLICKED, id, [](Dialog& dialog, UINT, WPARAM, LPARAM) -> LRESULT {
                (static_cast<D&>(dialog).*Handler)();
                return 0;
            }};
}

// Every control-colour notification: HBRUSH D::Handler(HDC dc, HWND control, UINT kind).
template <typename D, HBRUSH (D::*Handler)(HDC, HWND, UINT)> MessageMapEntry OnControlColor() {
    return {kControlColorMessage, 0, 0,
            [](Dialog& dialog, UINT message, WPARAM wParam, LPARAM lParam) {
                return reinterpret_cast<LRESULT>((static_cast<D&>(dialog).*Handler)(
                    reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam),
                    message - WM_CTLCOLORMSGBOX));
            }};
}

// A mouse message (WM_MOUSEMOVE, WM_LBUTTONDOWN ...): void D::Handler(UINT flags, POINT point),
// the point in client coordinates.
template <typename D, void (D::*Handler)(UINT, POINT)> MessageMapEntry OnMouse(UINT message) {
    return {message, 0, 0, [](Dialog& dialog, UINT, WPARAM wParam, LPARAM lParam) -> LRESULT {
                (static_cast<D&>(dialog).*Handler)(
                    static_cast<UINT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
                return 0;
            }};
}

} // namespace framework
