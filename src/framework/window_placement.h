#pragma once

// Where a dialog opens: its template gives no position, so it is centred on the window that it
// belongs to, or on the work area of the screen when it belongs to none.

#include <windows.h>

namespace framework {

// Centres window on owner (null: on the work area), kept inside the work area.
void CentreWindow(HWND window, HWND owner);

} // namespace framework
