#include "ui/options_dialog.h"

#include "settings/editorconfig_setting.h"
#include "settings/git_attributes_setting.h"
#include "settings/mode_setting.h"

#include "modal_driver.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace eolwise {
namespace {

using testing_support::ModalDriver;

// The driver finds an open dialog by its caption, so these must match the titles on screen.
constexpr char kCaption[] = "Eolwise";
constexpr char kAboutCaption[] = "About Eolwise";

// The radio buttons in template order: index 0, 1, 2.
constexpr std::array<int, 3> kRadios = {IDC_MODE_DEFAULT, IDC_MODE_UNIX, IDC_MODE_WINDOWS};
using Checks = std::array<int, 3>;

// Slot i holds the check state of the button for mode i, 1 when checked and 0 when not, so mode 2
// reads as {0, 0, 1}.
Checks ReadChecks(HWND dialog) {
    Checks checks = {};
    for (size_t i = 0; i < kRadios.size(); ++i) {
        checks[i] =
            static_cast<int>(ModalDriver::Send(GetDlgItem(dialog, kRadios[i]), BM_GETCHECK));
    }
    return checks;
}

// Joins the states for failure messages: {0, 1, 0} becomes "010".
std::string Describe(const Checks& checks) {
    return std::to_string(checks[0]) + std::to_string(checks[1]) + std::to_string(checks[2]);
}

// The click is sent, so the dialog has handled it by the time this returns and the caller can look
// at the setting at once. A click that opens another modal dialog must be posted instead.
void Click(HWND dialog, int id) {
    ModalDriver::Send(GetDlgItem(dialog, id), BM_CLICK);
}

// As a plain number, the mode can be compared and printed even when it is none of the named ones,
// such as 7 or -1.
std::int32_t Mode() {
    return static_cast<std::int32_t>(CurrentMode);
}

class OptionsDialogTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = CurrentMode; }
    void TearDown() override {
        CurrentMode = saved_;
        FollowEditorConfig = true;
        FollowGitAttributes = true;
    }

    // Opens the dialog with CurrentMode = mode and runs script against it.
    INT_PTR RunOptions(std::int32_t mode, OptionsDialog& dialog,
                       const std::function<void(HWND)>& script) {
        // Set before the dialog opens, since the opening checks come from it. The cast lets a test
        // start from a number outside the three modes.
        CurrentMode = static_cast<LineEndingMode>(mode);
        INT_PTR result = 0;
        driver_.Run([&] { result = dialog.DoModal(); },
                    [&] {
                        // The ASSERT leaves only this lambda, not the test: without a window the
                        // script is skipped.
                        const HWND window = driver_.WaitForDialog(kCaption);
                        ASSERT_NE(window, nullptr) << "the options dialog did not open";
                        script(window);
                    });
        return result;
    }

    ModalDriver driver_;
    LineEndingMode saved_ = LineEndingMode::Default;
};

TEST_F(OptionsDialogTest, OpensWithTheCurrentModeCheckedAndLeavesItAsItWas) {
    struct Case {
        std::int32_t mode;
        Checks checks;
    };
    // Modes 0 to 2 check their own button. 7 and -1 match no button, so none is checked, and the
    // odd value must still be there after closing.
    const Case cases[] = {
        {0, {1, 0, 0}}, {1, {0, 1, 0}}, {2, {0, 0, 1}}, {7, {0, 0, 0}}, {-1, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("CurrentMode " + std::to_string(c.mode));
        OptionsDialog dialog(nullptr);
        Checks checks = {};
        const INT_PTR result = RunOptions(c.mode, dialog, [&](HWND window) {
            checks = ReadChecks(window);
            PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        EXPECT_EQ(checks, c.checks)
            << "got checks " << Describe(checks) << ", expected " << Describe(c.checks);
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(Mode(), c.mode) << "closing at once changes nothing";
    }
}

// Each way of closing leaves the mode that the last click picked; only Enter (no push button
// has the focus after a radio click) ends with IDOK and exchanges the buttons once more.
TEST_F(OptionsDialogTest, AClickChangesTheModeAtOnceAndClosingKeepsIt) {
    enum class Close { EscapeKey, CloseBox, EnterKey };
    struct Case {
        const char* name;
        std::int32_t initial;
        int click;
        Close close;
        std::int32_t mode;
        INT_PTR result;
    };
    // Every row starts from a mode other than the one it clicks, so a click that stored nothing
    // would show. The row from 7 starts with no button checked.
    const Case cases[] = {
        {"Windows, Escape", 0, IDC_MODE_WINDOWS, Close::EscapeKey, 2, IDCANCEL},
        {"Windows, close box", 0, IDC_MODE_WINDOWS, Close::CloseBox, 2, IDCANCEL},
        {"Unix, Enter", 2, IDC_MODE_UNIX, Close::EnterKey, 1, IDOK},
        {"Default, Escape", 2, IDC_MODE_DEFAULT, Close::EscapeKey, 0, IDCANCEL},
        {"Windows from 7, Escape", 7, IDC_MODE_WINDOWS, Close::EscapeKey, 2, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OptionsDialog dialog(nullptr);
        // -100 is no mode used here, so a sample that was never taken cannot pass for a match.
        std::int32_t modeAfterClick = -100;
        Checks checks = {};
        const INT_PTR result = RunOptions(c.initial, dialog, [&](HWND window) {
            Click(window, c.click);
            driver_.OnDialogThread([&] { modeAfterClick = Mode(); });
            checks = ReadChecks(window);
            // Keys go to the focused control; while another program's window is active, this
            // thread has none and the dialog itself takes them.
            HWND focus = nullptr;
            // GetFocus answers only for the calling thread, so it has to run on the thread that
            // owns the dialog.
            driver_.OnDialogThread([&] { focus = GetFocus(); });
            if (focus == nullptr) {
                focus = window;
            }
            // Keys are posted because the modal loop translates them to IDCANCEL or IDOK as it
            // takes them from the queue; sent straight to the control, they would bypass that
            // step.
            switch (c.close) {
            case Close::EscapeKey:
                PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
                break;
            case Close::EnterKey:
                PostMessageA(focus, WM_KEYDOWN, VK_RETURN, 0x001C0001);
                break;
            case Close::CloseBox:
                PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
                break;
            }
            EXPECT_TRUE(driver_.WaitUntilClosed(window)) << "the dialog did not close";
        });
        Checks expected = {};
        // The mode doubles as the index, so it must be 0 to 2 in every row: 2 gives {0, 0, 1}.
        expected[static_cast<size_t>(c.mode)] = 1;
        EXPECT_EQ(modeAfterClick, c.mode) << "CurrentMode right after the click";
        EXPECT_EQ(checks, expected) << "got checks " << Describe(checks);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Mode(), c.mode) << "CurrentMode after closing";
        EXPECT_EQ(dialog.ModeIndex, c.mode);
    }
}

// The Unix button is already checked when it is clicked, so its check state does not change. The
// mode must still go from 7 back to 1, which fails if the dialog stores only on a change of
// button.
TEST_F(OptionsDialogTest, ClickingTheCheckedButtonStoresItsModeAgain) {
    OptionsDialog dialog(nullptr);
    std::int32_t modeAfterClick = -100;
    Checks checks = {};
    RunOptions(1, dialog, [&](HWND window) {
        // Something else changed the mode meanwhile: the click stores the button's mode anew.
        driver_.OnDialogThread([] { CurrentMode = static_cast<LineEndingMode>(7); });
        Click(window, IDC_MODE_UNIX);
        driver_.OnDialogThread([&] { modeAfterClick = Mode(); });
        checks = ReadChecks(window);
        PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(modeAfterClick, 1);
    EXPECT_EQ(checks, (Checks{0, 1, 0})) << "got checks " << Describe(checks);
    EXPECT_EQ(Mode(), 1);
}

// Each box opens as its setting stands, and each click changes that setting at once, before the
// dialog closes; neither the mode nor the other box's setting is touched.
TEST_F(OptionsDialogTest, EachRuleBoxOpensFromItsSettingAndEachClickStoresIt) {
    const struct {
        const char* name;
        int box;
        bool* setting;
        bool* other;
    } boxes[] = {
        {"EditorConfig", IDC_FOLLOW_EDITORCONFIG, &FollowEditorConfig, &FollowGitAttributes},
        {"Git", IDC_FOLLOW_GIT, &FollowGitAttributes, &FollowEditorConfig},
    };
    const struct {
        bool follow;
        int clicks;
        std::vector<bool> afterEachClick;
    } rows[] = {
        {true, 0, {}},      {false, 0, {}},           {true, 1, {false}},
        {false, 1, {true}}, {true, 2, {false, true}},
    };
    for (const auto& box : boxes) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(box.name) + " setting " + (row.follow ? "1" : "0") + ", " +
                         std::to_string(row.clicks) + " click(s)");
            *box.setting = row.follow;
            *box.other = !row.follow;
            OptionsDialog dialog(nullptr);
            LRESULT checkedAtOpen = -1;
            LRESULT otherAtOpen = -1;
            std::vector<bool> afterEachClick;
            LRESULT checkedAtEnd = -1;
            RunOptions(1, dialog, [&](HWND window) {
                const HWND check = GetDlgItem(window, box.box);
                checkedAtOpen = ModalDriver::Send(check, BM_GETCHECK);
                const int otherId =
                    box.box == IDC_FOLLOW_GIT ? IDC_FOLLOW_EDITORCONFIG : IDC_FOLLOW_GIT;
                otherAtOpen = ModalDriver::Send(GetDlgItem(window, otherId), BM_GETCHECK);
                for (int k = 0; k < row.clicks; ++k) {
                    Click(window, box.box);
                    driver_.OnDialogThread([&] { afterEachClick.push_back(*box.setting); });
                }
                checkedAtEnd = ModalDriver::Send(check, BM_GETCHECK);
                PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            });
            EXPECT_EQ(checkedAtOpen, row.follow ? BST_CHECKED : BST_UNCHECKED)
                << "the box at opening";
            EXPECT_EQ(otherAtOpen, row.follow ? BST_UNCHECKED : BST_CHECKED)
                << "the other box at opening";
            EXPECT_EQ(afterEachClick, row.afterEachClick) << "the setting right after each click";
            const bool last = row.afterEachClick.empty() ? row.follow : row.afterEachClick.back();
            EXPECT_EQ(checkedAtEnd, last ? BST_CHECKED : BST_UNCHECKED) << "the box before closing";
            EXPECT_EQ(*box.setting, last) << "the setting after closing";
            EXPECT_EQ(*box.other, !row.follow) << "the other box's setting changed";
            EXPECT_EQ(Mode(), 1) << "the box changed the mode";
        }
    }
}

TEST_F(OptionsDialogTest, AboutButtonRunsTheAboutBoxOverTheDialogAndComesBack) {
    OptionsDialog dialog(nullptr);
    // Both enabled flags start at the opposite of what is expected, so a script that stops early
    // cannot pass these checks.
    bool optionsEnabledDuringAbout = true;
    HWND aboutOwner = nullptr;
    HWND optionsWindow = nullptr;
    Checks checksAfter = {};
    bool optionsEnabledAfter = false;
    RECT options = {};
    RECT about = {};
    RunOptions(2, dialog, [&](HWND window) {
        optionsWindow = window;
        // Posted: the click runs the About box's modal loop before it returns.
        PostMessageA(GetDlgItem(window, IDC_ABOUT_BUTTON), BM_CLICK, 0, 0);
        const HWND aboutWindow = driver_.WaitForDialog(kAboutCaption);
        ASSERT_NE(aboutWindow, nullptr) << "the About box did not open";
        optionsEnabledDuringAbout = IsWindowEnabled(window) != FALSE;
        aboutOwner = GetWindow(aboutWindow, GW_OWNER);
        // Both rectangles are taken while the About box is still open, as its window is gone
        // afterwards.
        GetWindowRect(window, &options);
        GetWindowRect(aboutWindow, &about);
        PostMessageA(aboutWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
        // The options dialog is examined only once the About box has gone, because its owner stays
        // disabled while it runs.
        ASSERT_TRUE(driver_.WaitUntilClosed(aboutWindow)) << "the About box did not close";
        EXPECT_TRUE(IsWindow(window)) << "the options dialog stays open";
        checksAfter = ReadChecks(window);
        optionsEnabledAfter = IsWindowEnabled(window) != FALSE;
        PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_FALSE(optionsEnabledDuringAbout) << "the About box runs modally over the options";
    EXPECT_EQ(aboutOwner, optionsWindow);
    // Left plus right is twice the centre, which avoids halving odd sums; a difference of 2 allows
    // one pixel. About 100..300 and options 51..351 give 400 and 402, which still passes.
    EXPECT_LE(std::abs((about.left + about.right) - (options.left + options.right)), 2)
        << "About box centred horizontally on the options dialog: about " << about.left << ".."
        << about.right << ", options " << options.left << ".." << options.right;
    EXPECT_LE(std::abs((about.top + about.bottom) - (options.top + options.bottom)), 2)
        << "About box centred vertically on the options dialog: about " << about.top << ".."
        << about.bottom << ", options " << options.top << ".." << options.bottom;
    EXPECT_TRUE(optionsEnabledAfter);
    EXPECT_EQ(checksAfter, (Checks{0, 0, 1})) << "got checks " << Describe(checksAfter);
    EXPECT_EQ(Mode(), 2);
    EXPECT_EQ(dialog.ModeIndex, 2);
}

} // namespace
} // namespace eolwise
