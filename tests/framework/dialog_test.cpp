/*
 * Opens real modal dialogs and checks how they exchange data with their controls, route messages,
 * survive a throwing handler and choose their place on the screen. A test fills in a TestDialog,
 * and Run then calls DoModal while a script on another thread works on the open window. The script
 * reads or changes the controls and posts OK or Cancel, which is what lets DoModal return. The
 * handlers and the script leave their findings in members and locals, which are compared once the
 * dialog has ended.
 */
#include "framework/dialog.h"

#include "modal_driver.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using testing_support::ModalDriver;

constexpr UINT kTemplate = 100;
constexpr char kCaption[] = "Layer test";
// The radio exchange numbers the buttons of a group from 0 and skips the check box between them: A
// is 0, B is 1 and C is 2.
enum : int {
    kRadioA = 201, // opens the first group
    kRadioB = 202,
    kCheck = 203, // a check box inside the group: not one of its radio buttons
    kRadioC = 204,
    kPush = 205,   // closes the group
    kRadioX = 206, // the next group
    kEdit = 207,
    kLabel = 208,
    kThrow = 209,
};

// The handlers record what they receive in public members, so that a test can read it after
// DoModal has returned.
class TestDialog : public framework::Dialog {
public:
    explicit TestDialog(HWND parent, UINT templateId = kTemplate) : Dialog(templateId, parent) {}

    // An index into the group that starts at kRadioA; -1 stands for no button checked.
    int radio = -1;
    std::string text;
    framework::StaticControl label;
    int pushes = 0;
    // When set, a click on the push button opens a second dialog from inside the handler.
    bool openNested = false;
    std::vector<POINT> moves;
    // Runs parallel to moves: entry i of both comes from the same message, so the two must be
    // appended together.
    std::vector<UINT> moveFlags;
    std::vector<std::pair<int, UINT>> colourKinds; // control id, kind

protected:
    // The map is chained to the base's map, so messages without an entry here still reach the base
    // handling. Both tables are static, which keeps the returned pointer valid after the call and
    // lets one map serve all dialogs of this class.
    const framework::MessageMap* GetMessageMap() const override {
        static const framework::MessageMapEntry entries[] = {
            framework::OnClicked<TestDialog, &TestDialog::OnPush>(kPush),
            framework::OnClicked<TestDialog, &TestDialog::OnThrow>(kThrow),
            framework::OnMouse<TestDialog, &TestDialog::OnMove>(WM_MOUSEMOVE),
            framework::OnControlColor<TestDialog, &TestDialog::OnColour>(),
        };
        static const framework::MessageMap map =
            framework::MakeMessageMap(Dialog::GetMessageMap(), entries);
        return &map;
    }
    // One function serves both directions: the members go into the controls when the dialog opens
    // and come back on OK. Cancel leaves them as they were.
    void DoDataExchange(framework::DataExchange& dx) override {
        framework::DDX_Radio(dx, kRadioA, radio);
        framework::DDX_Text(dx, kEdit, text);
        framework::DDX_Control(dx, kLabel, label);
    }

private:
    void OnPush() {
        ++pushes;
        if (openNested) {
            // The inner dialog is given no parent, yet it must end up owned by the outer one. Its
            // own openNested is false, so the nesting stops at one level, and OnPush does not
            // return until the inner dialog has closed.
            TestDialog inner(nullptr);
            inner.DoModal();
        }
    }
    void OnThrow() { throw std::runtime_error("a handler failed"); }
    void OnMove(UINT flags, POINT point) {
        moves.push_back(point);
        moveFlags.push_back(flags);
        Default();
    }
    HBRUSH OnColour(HDC dc, HWND control, UINT kind) {
        colourKinds.emplace_back(GetDlgCtrlID(control), kind);
        // The base handling comes first because it sets the text colour itself; called after
        // SetTextColor, it would replace the red. Its brush is returned unchanged, so the handler
        // alters the label's text and nothing else.
        const HBRUSH brush = Dialog::OnCtlColor(dc, control, kind);
        if (GetDlgCtrlID(control) == kLabel) {
            SetTextColor(dc, RGB(255, 0, 0));
        }
        return brush;
    }
};

using Checks = std::array<int, 5>; // A, B, check box, C, X

Checks ReadChecks(HWND dialog) {
    // The order must match the positions in Checks, since results are compared by position and not
    // by id.
    const int ids[] = {kRadioA, kRadioB, kCheck, kRadioC, kRadioX};
    Checks checks = {};
    for (size_t i = 0; i < checks.size(); ++i) {
        checks[i] = static_cast<int>(ModalDriver::Send(GetDlgItem(dialog, ids[i]), BM_GETCHECK));
    }
    return checks;
}

// Writes one digit for each control, so {0, 1, 1, 0, 0} becomes "01100" in a failure message.
std::string Describe(const Checks& checks) {
    std::string text;
    for (int check : checks) {
        text += std::to_string(check);
    }
    return text;
}

void Command(HWND dialog, int id) {
    // The message is posted, so the script goes on without waiting for the dialog to handle it. It
    // looks like a click on the control with this id, but names no control window.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

class DialogTest : public ::testing::Test {
protected:
    // Returns what DoModal returned. The script runs beside the modal loop, because DoModal blocks
    // its own thread until the dialog closes.
    INT_PTR Run(TestDialog& dialog, const std::function<void(HWND)>& script) {
        INT_PTR result = 0;
        driver_.Run([&] { result = dialog.DoModal(); },
                    [&] {
                        const HWND window = driver_.WaitForDialog(kCaption);
                        // A failed assertion leaves just this lambda, so the script is never
                        // called with a null window.
                        ASSERT_NE(window, nullptr) << "the dialog did not open";
                        script(window);
                    });
        return result;
    }

    ModalDriver driver_;
};

TEST_F(DialogTest, RadioExchangeIntoTheControlsChecksOneButtonOfTheGroup) {
    struct Case {
        int radio;
        Checks checks;
    };
    // Index 2 checks position 3, because the check box at position 2 is not counted. Index 3 lies
    // past the last button and -1 means none, so both leave the whole group clear.
    const Case cases[] = {
        {0, {1, 0, 0, 0, 0}}, {1, {0, 1, 0, 0, 0}},  {2, {0, 0, 0, 1, 0}},
        {3, {0, 0, 0, 0, 0}}, {-1, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("index " + std::to_string(c.radio));
        TestDialog dialog(nullptr);
        dialog.radio = c.radio;
        Checks checks = {};
        Run(dialog, [&](HWND window) {
            // The controls are read before Cancel is posted, while they are sure to exist.
            checks = ReadChecks(window);
            Command(window, IDCANCEL);
        });
        EXPECT_EQ(checks, c.checks)
            << "got " << Describe(checks) << ", expected " << Describe(c.checks);
    }
}

TEST_F(DialogTest, RadioExchangeOutOfTheControlsCountsOnlyTheGroupsRadioButtons) {
    struct Case {
        Checks checks;
        int radio;
    };
    const Case cases[] = {
        {{0, 0, 0, 1, 0}, 2},  // the check box is not counted
        {{0, 1, 1, 0, 0}, 1},  // nor is a checked check box
        {{0, 0, 0, 0, 1}, -1}, // the next group is not this one
        {{0, 0, 0, 0, 0}, -1},
    };
    const int ids[] = {kRadioA, kRadioB, kCheck, kRadioC, kRadioX};
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.checks));
        TestDialog dialog(nullptr);
        // Starting from 0 makes the two -1 cases meaningful: the exchange has to overwrite the old
        // index when it finds no checked button.
        dialog.radio = 0;
        const INT_PTR result = Run(dialog, [&](HWND window) {
            // All five controls are set, zeros included, because opening with index 0 has left A
            // checked.
            for (size_t i = 0; i < c.checks.size(); ++i) {
                ModalDriver::Send(GetDlgItem(window, ids[i]), BM_SETCHECK,
                                  static_cast<WPARAM>(c.checks[i]));
            }
            Command(window, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dialog.radio, c.radio);
    }
}

TEST_F(DialogTest, OkExchangesOutOfTheControlsAndCancelDoesNot) {
    struct Case {
        int command;
        std::string text;
    };
    const Case cases[] = {{IDOK, "after"}, {IDCANCEL, "before"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command == IDOK ? "OK" : "Cancel");
        TestDialog dialog(nullptr);
        dialog.text = "before";
        std::string shown;
        HWND attached = nullptr;
        HWND labelWindow = nullptr;
        const INT_PTR result = Run(dialog, [&](HWND window) {
            shown = testing_support::WindowText(GetDlgItem(window, kEdit));
            labelWindow = GetDlgItem(window, kLabel);
            // The label member belongs to a dialog that is live on the other thread, so it is read
            // there and not from the script.
            driver_.OnDialogThread([&] { attached = dialog.label.Window(); });
            // This changes the control alone. The member still holds "before", and it depends on
            // the closing command whether "after" is copied into it.
            ModalDriver::Send(GetDlgItem(window, kEdit), WM_SETTEXT, 0,
                              reinterpret_cast<LPARAM>("after"));
            Command(window, c.command);
        });
        EXPECT_EQ(shown, "before") << "the text went into the control at opening";
        EXPECT_EQ(attached, labelWindow) << "the static object is attached to its control";
        EXPECT_EQ(result, c.command);
        EXPECT_EQ(dialog.text, c.text);
        EXPECT_EQ(dialog.Window(), nullptr) << "no window once the dialog has ended";
    }
}

TEST_F(DialogTest, MessageMapCallsTheHandlersAndTheBaseHandlingStaysBehindThem) {
    TestDialog dialog(nullptr);
    COLORREF labelColour = 0;
    HBRUSH labelBrush = nullptr;
    COLORREF pushColour = 0;
    const INT_PTR result = Run(dialog, [&](HWND window) {
        ModalDriver::Send(GetDlgItem(window, kPush), BM_CLICK);
        // The point travels as two 16-bit halves, so -5 is sent as 0xFFFB. A handler that read it
        // without its sign would get 65531.
        ModalDriver::Send(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-5, 7));
        // Windows sends the colour messages within a single thread, so these are sent from the
        // dialog's own. A memory DC is enough, since just the colour set on it is looked at.
        driver_.OnDialogThread([&] {
            const HDC dc = CreateCompatibleDC(nullptr);
            labelBrush = reinterpret_cast<HBRUSH>(
                SendMessageA(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                             reinterpret_cast<LPARAM>(GetDlgItem(window, kLabel))));
            labelColour = GetTextColor(dc);
            // The DC still carries the red set for the label. The button's colour can therefore be
            // right only if the base handling sets it anew.
            SendMessageA(window, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc),
                         reinterpret_cast<LPARAM>(GetDlgItem(window, kPush)));
            pushColour = GetTextColor(dc);
            DeleteDC(dc);
        });
        Command(window, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialog.pushes, 1);
    // The real pointer may add moves of its own; the sent one arrives with its signed point.
    bool sentMoveSeen = false;
    for (size_t i = 0; i < dialog.moves.size(); ++i) {
        // The button flag is compared too, so a real pointer move that happens to land on the same
        // point does not count.
        sentMoveSeen |= dialog.moves[i].x == -5 && dialog.moves[i].y == 7 &&
                        dialog.moveFlags[i] == static_cast<UINT>(MK_LBUTTON);
    }
    EXPECT_TRUE(sentMoveSeen) << "got " << dialog.moves.size() << " moves, none at -5,7";
    EXPECT_EQ(labelColour, RGB(255, 0, 0));
    EXPECT_EQ(pushColour, GetSysColor(COLOR_WINDOWTEXT)) << "the dialog manager's colour";
    EXPECT_EQ(labelBrush, GetSysColorBrush(COLOR_BTNFACE)) << "the dialog manager's brush";
    // The handler learns the kind of control from the notification that arrived.
    int labelKinds = 0;
    int pushKinds = 0;
    for (const auto& [id, kind] : dialog.colourKinds) {
        if (id == kLabel) {
            EXPECT_EQ(kind, static_cast<UINT>(CTLCOLOR_STATIC));
            ++labelKinds;
        } else if (id == kPush) {
            EXPECT_EQ(kind, static_cast<UINT>(CTLCOLOR_BTN));
            ++pushKinds;
        }
    }
    // The dialog's own painting asks for colours as well, so the exact number of notifications is
    // not fixed.
    EXPECT_GT(labelKinds, 0);
    EXPECT_GT(pushKinds, 0);
}

TEST_F(DialogTest, AHandlerThatThrowsLeavesTheDialogRunning) {
    TestDialog dialog(nullptr);
    bool alive = false;
    const INT_PTR result = Run(dialog, [&](HWND window) {
        // Send returns after the click has been handled, so the exception has already been thrown
        // when the window is examined.
        ModalDriver::Send(GetDlgItem(window, kThrow), BM_CLICK);
        alive = IsWindow(window) && IsWindowVisible(window);
        ModalDriver::Send(GetDlgItem(window, kPush), BM_CLICK);
        Command(window, IDCANCEL);
    });
    EXPECT_TRUE(alive);
    EXPECT_EQ(dialog.pushes, 1) << "messages after the failure are still handled";
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(DialogTest, AMissingTemplateFailsWithoutAWindow) {
    // No template has the id 999. DoModal fails before any modal loop starts, so the test can call
    // it directly, with no script to close a window.
    TestDialog dialog(nullptr, 999);
    EXPECT_EQ(dialog.DoModal(), -1);
}

// Centre of a rectangle, doubled to stay in integers.
POINT Centre2(const RECT& rect) {
    // A span from 10 to 15 gives 25, where the true centre is 12.5. Differences between two such
    // values are doubled as well, so the tolerance of 2 used below is one pixel.
    return {rect.left + rect.right, rect.top + rect.bottom};
}

class PlacementTest : public DialogTest {
protected:
    void TearDown() override {
        if (parent_ != nullptr) {
            // A window can be destroyed only by the thread that created it; MakeParent and
            // TearDown both run on the test's thread.
            DestroyWindow(parent_);
        }
    }
    HWND MakeParent(int x, int y, int width, int height) {
        // A popup without a border fills exactly the rectangle it is given, and STATIC is a system
        // class that needs no registration.
        parent_ = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, x, y, width, height,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        return parent_;
    }
    // Opens a dialog with this parent and reports where it stood and who owned it.
    RECT Place(HWND parent, HWND& owner) {
        TestDialog dialog(parent);
        RECT rect = {};
        Run(dialog, [&](HWND window) {
            // Position and owner are taken while the dialog is open, since the window is gone once
            // Run returns.
            GetWindowRect(window, &rect);
            owner = GetWindow(window, GW_OWNER);
            Command(window, IDCANCEL);
        });
        return rect;
    }

    HWND parent_ = nullptr;
};

TEST_F(PlacementTest, WithoutAnOwnerTheDialogIsCentredOnTheWorkArea) {
    RECT area = {};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    // Starts non-null, so that a null result proves the script ran and found no owner.
    HWND owner = reinterpret_cast<HWND>(1);
    const RECT rect = Place(nullptr, owner);
    EXPECT_EQ(owner, nullptr);
    EXPECT_LE(std::abs(Centre2(rect).x - Centre2(area).x), 2)
        << "dialog " << rect.left << ".." << rect.right << ", work area " << area.left << ".."
        << area.right;
    EXPECT_LE(std::abs(Centre2(rect).y - Centre2(area).y), 2)
        << "dialog " << rect.top << ".." << rect.bottom << ", work area " << area.top << ".."
        << area.bottom;
}

TEST_F(PlacementTest, WithAParentTheDialogIsCentredOnIt) {
    // This parent spans 300 to 700 and 200 to 500, so its doubled centre is 1000, 700.
    const HWND parent = MakeParent(300, 200, 400, 300);
    RECT parentRect = {};
    GetWindowRect(parent, &parentRect);
    HWND owner = nullptr;
    const RECT rect = Place(parent, owner);
    EXPECT_EQ(owner, parent);
    EXPECT_LE(std::abs(Centre2(rect).x - Centre2(parentRect).x), 2)
        << "dialog " << rect.left << ".." << rect.right;
    EXPECT_LE(std::abs(Centre2(rect).y - Centre2(parentRect).y), 2)
        << "dialog " << rect.top << ".." << rect.bottom;
}

TEST_F(PlacementTest, ADialogCentredOffTheScreenIsKeptInsideTheWorkArea) {
    RECT area = {};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    HWND owner = nullptr;
    // The parent is smaller than the dialog and sits in the corner. A dialog 200 wide, for
    // example, would start at 10 - 100 = -90 if it were merely centred, so it has to be moved to
    // the edge of the work area.
    const RECT rect = Place(MakeParent(0, 0, 20, 20), owner);
    EXPECT_EQ(rect.left, area.left);
    EXPECT_EQ(rect.top, area.top);
}

TEST_F(PlacementTest, ADialogOpenedFromADialogBelongsToItAndIsCentredOnIt) {
    TestDialog outer(nullptr);
    outer.openNested = true;
    RECT outerRect = {};
    RECT innerRect = {};
    HWND innerOwner = nullptr;
    HWND outerWindow = nullptr;
    // Both flags start at the opposite of what is expected, so a script that stops early cannot
    // pass the checks.
    bool outerEnabledDuring = true;
    bool outerEnabledAfter = false;
    Run(outer, [&](HWND window) {
        outerWindow = window;
        // The click is posted because OnPush stays inside the nested DoModal; a sent click would
        // hold the script until the inner dialog closed.
        PostMessageA(GetDlgItem(window, kPush), BM_CLICK, 0, 0);
        // Both dialogs have the same caption, so the outer window is passed along to tell them
        // apart.
        const HWND inner = driver_.WaitForDialog(kCaption, window);
        ASSERT_NE(inner, nullptr) << "the nested dialog did not open";
        GetWindowRect(window, &outerRect);
        GetWindowRect(inner, &innerRect);
        innerOwner = GetWindow(inner, GW_OWNER);
        outerEnabledDuring = IsWindowEnabled(window) != FALSE;
        Command(inner, IDCANCEL);
        // The outer dialog is enabled again as the nested one ends, so its state is read only
        // after the inner window has gone.
        ASSERT_TRUE(driver_.WaitUntilClosed(inner));
        outerEnabledAfter = IsWindowEnabled(window) != FALSE;
        Command(window, IDCANCEL);
    });
    EXPECT_EQ(innerOwner, outerWindow);
    EXPECT_FALSE(outerEnabledDuring) << "the outer dialog waits for the nested one";
    EXPECT_TRUE(outerEnabledAfter);
    EXPECT_LE(std::abs(Centre2(innerRect).x - Centre2(outerRect).x), 2);
    EXPECT_LE(std::abs(Centre2(innerRect).y - Centre2(outerRect).y), 2);
}

} // namespace
