/*
 * Works out a window's new top-left corner one axis at a time and moves it there without changing
 * its size, stacking order or activation. When the monitor or a rectangle cannot be read, the
 * window stays where it is.
 */
#include "framework/window_placement.h"

#include <algorithm>

namespace framework {

namespace {

LONG Centred(LONG start, LONG end, LONG size, LONG areaStart, LONG areaEnd) {
    const LONG position = start + (end - start - size) / 2;
    // The lower bound wins: a window of 900 on an area from 0 to 800 gets min(-50, -100) and then
    // 0, so its start stays in view.
    return std::max(areaStart, std::min(position, areaEnd - size));
}

} // namespace

void CentreWindow(HWND window, HWND owner) {
    const bool onOwner = owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoA(MonitorFromWindow(onOwner ? owner : window, MONITOR_DEFAULTTOPRIMARY),
                         &monitor)) {
        return;
    }
    const RECT& area = monitor.rcWork;
    // The work area stands in when the owner is null, hidden or minimised.
    RECT target = area;
    if (onOwner && !GetWindowRect(owner, &target)) {
        return;
    }
    RECT self;
    if (!GetWindowRect(window, &self)) {
        return;
    }
    const LONG x =
        Centred(target.left, target.right, self.right - self.left, area.left, area.right);
    const LONG y =
        Centred(target.top, target.bottom, self.bottom - self.top, area.top, area.bottom);
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace framework
