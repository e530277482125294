/*
 * Drives modal dialogs from a second thread. Run starts a watcher that plays the script while the
 * calling thread sits inside the modal call; the script finds windows by polling and reaches them
 * with sent or posted messages. Work for the dialog thread goes through a message-only window
 * created there, whose procedure calls the function it is handed by address. Afterwards the
 * watcher keeps cancelling open dialogs until an atomic flag says that the modal call has
 * returned.
 */
#include "modal_driver.h"

#include "framework/worker_thread.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

namespace {

constexpr auto kDeadline = std::chrono::seconds(10);
constexpr UINT kSendTimeoutMs = 5000;
constexpr UINT kInvoke = WM_APP + 1;
constexpr char kInvokerClass[] = "ModalDriverInvoker";

BOOL CALLBACK CollectDialog(HWND window, LPARAM found) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof(name));
    // #32770 is the system's window class for dialog boxes.
    if (std::string(name) == "#32770") {
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    }
    return TRUE;
}

std::vector<HWND> DialogsOfThread(DWORD threadId) {
    std::vector<HWND> dialogs;
    EnumThreadWindows(threadId, CollectDialog, reinterpret_cast<LPARAM>(&dialogs));
    return dialogs;
}

template <typename Condition> bool WaitFor(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (!condition()) {
        // The clock is read only after the condition has failed, so one that already holds
        // succeeds without any sleep.
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

ModalDriver::ModalDriver() : threadId_(GetCurrentThreadId()) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = InvokerProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kInvokerClass;
    // The class outlives its driver, so registering it again for a later driver fails and
    // CreateWindowA uses the one already there.
    RegisterClassA(&windowClass);
    invoker_ = CreateWindowA(kInvokerClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
}

ModalDriver::~ModalDriver() {
    DestroyWindow(invoker_);
}

void ModalDriver::Run(const std::function<void()>& showModal, const std::function<void()>& script) {
    std::atomic<bool> done{false};
    framework::WorkerThread watcher([&] {
        script();
        // Whatever the script left open is cancelled, innermost first, until the run returns.
        const auto end = std::chrono::steady_clock::now() + kDeadline;
        while (!done && std::chrono::steady_clock::now() < end) {
            CancelOpenDialogs();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    showModal();
    // Ends the watcher's cancelling; the join then keeps done and script alive for as long as the
    // watcher uses them.
    done = true;
    watcher.Join();
}

HWND ModalDriver::WaitForDialog(const char* caption, HWND except) const {
    HWND found = nullptr;
    WaitFor([&] {
        for (HWND dialog : DialogsOfThread(threadId_)) {
            if (dialog != except && IsWindowVisible(dialog) && WindowText(dialog) == caption) {
                found = dialog;
                return true;
            }
        }
        return false;
    });
    return found;
}

bool ModalDriver::WaitUntilClosed(HWND window) const {
    return WaitFor([&] { return !IsWindow(window); });
}

void ModalDriver::OnDialogThread(const std::function<void()>& action) const {
    Send(invoker_, kInvoke, 0, reinterpret_cast<LPARAM>(&action));
}

// A 0 may also be the window's own answer, so it does not prove a timeout.
LRESULT ModalDriver::Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, kSendTimeoutMs,
                             &result)) {
        return 0;
    }
    return static_cast<LRESULT>(result);
}

LRESULT CALLBACK ModalDriver::InvokerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kInvoke) {
        (*reinterpret_cast<const std::function<void()>*>(lParam))();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void ModalDriver::CancelOpenDialogs() const {
    for (HWND dialog : DialogsOfThread(threadId_)) {
        // A dialog is disabled while it shows a modal one of its own, so the enabled one is the
        // innermost; its owner gets its turn on a later pass.
        if (IsWindowEnabled(dialog)) {
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
    }
}

std::string WindowText(HWND window) {
    char text[512] = {};
    DWORD_PTR length = 0;
    // A timeout leaves the zeroed buffer, hence an empty string; text beyond 511 characters is
    // cut.
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text),
                        SMTO_NORMAL, kSendTimeoutMs, &length);
    return std::string(text);
}

POINT ClientPointOf(HWND dialog, HWND control, int dx, int dy) {
    RECT rect = {};
    GetWindowRect(control, &rect);
    // dx and dy may be negative: dx = -1 gives the column just left of the control.
    POINT point = {rect.left + dx, rect.top + dy};
    ScreenToClient(dialog, &point);
    return point;
}

} // namespace testing_support
