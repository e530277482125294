/*
 * Opens the real About box and checks its contents, hover colours, repaints, opened links and
 * return values. The test's thread sits in DoModal while a script on the driver's watcher thread
 * finds the box by its caption and sends it mouse and key messages. State that belongs to the
 * dialog thread is read there, through OnDialogThread, and copied into locals that are checked in
 * the script or after the box has closed. The fixture swaps the shell function and creates the
 * owner window before each test, and undoes both afterwards.
 */
#include "ui/about_dialog.h"

#include "framework/shell_open.h"

#include "modal_driver.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace eolwise {
namespace {

using testing_support::ModalDriver;

constexpr char kCaption[] = "About Eolwise";
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kNavy = RGB(0, 0, 128);

// A COLORREF holds blue in its high byte, so the text reads blue, green, red: kBlue prints as
// FF0000 and kNavy as 800000.
std::string Hex(COLORREF colour) {
    char text[16];
    std::snprintf(text, sizeof(text), "%06lX", static_cast<unsigned long>(colour));
    return text;
}

// The shell's "open" as the dialog calls it; recorded instead of starting a program.
struct ShellCall {
    HWND owner;
    std::string verb;
    std::string file;
    bool noParameters;
    bool noDirectory;
    INT show;
};
// Global because the replacement is a plain function pointer that carries no context. It outlives
// each test, so SetUp empties it.
std::vector<ShellCall> g_shellCalls;

HINSTANCE WINAPI RecordShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                                    LPCSTR directory, INT show) {
    g_shellCalls.push_back({owner, verb != nullptr ? verb : "(null)",
                            file != nullptr ? file : "(null)", parameters == nullptr,
                            directory == nullptr, show});
    // ShellExecute reports success with a value above 32, so the dialog sees an open that worked.
    return reinterpret_cast<HINSTANCE>(42);
}

// What the dialog draws for a control: the answer to the control-colour notification that the
// control sends when it paints, read from a memory device context.
struct Paint {
    COLORREF text;
    int backgroundMode;
    HBRUSH brush;
};

// Must run on the dialog thread, as all its callers do through OnDialogThread. The brush in the
// answer is only compared, never deleted here; the device context is this function's own.
Paint PaintOf(HWND dialog, HWND control) {
    const HDC dc = CreateCompatibleDC(nullptr);
    // A new device context already has black text, so this odd colour tells a handler that sets
    // black from one that sets nothing.
    SetTextColor(dc, RGB(1, 2, 3));
    const auto brush = reinterpret_cast<HBRUSH>(SendMessageA(dialog, WM_CTLCOLORSTATIC,
                                                             reinterpret_cast<WPARAM>(dc),
                                                             reinterpret_cast<LPARAM>(control)));
    const Paint paint = {GetTextColor(dc), GetBkMode(dc), brush};
    DeleteDC(dc);
    return paint;
}

// Where the pointer goes, in the dialog's client coordinates.
enum class Spot {
    WebText,   // inside the web link, over its right-aligned text
    WebBlank,  // inside the web link, left of its text
    WebFirst,  // the web link's first column, where the e-mail link ends
    MailLast,  // the e-mail link's last column
    Mail,      // inside the e-mail link
    Elsewhere, // the dialog's blank top-left corner
};

const char* Name(Spot spot) {
    switch (spot) {
    case Spot::WebText:
        return "web link text";
    case Spot::WebBlank:
        return "web link blank part";
    case Spot::WebFirst:
        return "web link first column";
    case Spot::MailLast:
        return "e-mail link last column";
    case Spot::Mail:
        return "e-mail link";
    case Spot::Elsewhere:
        return "elsewhere";
    }
    return "?";
}

// Places the spots relative to the controls as they are laid out at run time, so the tests hold no
// pixel positions of the dialog template. It only reads window rectangles, which works from the
// watcher thread too.
POINT PointAt(HWND dialog, Spot spot) {
    const HWND web = GetDlgItem(dialog, IDC_WEB_LINK);
    const HWND mail = GetDlgItem(dialog, IDC_MAIL_LINK);
    RECT webRect = {};
    GetClientRect(web, &webRect);
    switch (spot) {
    case Spot::WebText:
        return testing_support::ClientPointOf(dialog, web, webRect.right - 3, 5);
    case Spot::WebBlank:
        return testing_support::ClientPointOf(dialog, web, 1, 5);
    case Spot::WebFirst:
        return testing_support::ClientPointOf(dialog, web, 0, 5);
    case Spot::MailLast:
        // Measured from the web link, because the e-mail link ends exactly where it begins. With
        // the web link's left edge at x = 100, WebFirst is 100 and MailLast is 99, the two sides
        // of the border.
        return testing_support::ClientPointOf(dialog, web, -1, 5);
    case Spot::Mail:
        return testing_support::ClientPointOf(dialog, mail, 3, 5);
    case Spot::Elsewhere:
        return POINT{2, 2};
    }
    return POINT{};
}

LPARAM PointParam(POINT point) {
    // Mouse messages carry x in the low word and y in the high word: the point 2,2 becomes
    // 0x00020002.
    return MAKELPARAM(point.x, point.y);
}

// Everything a mouse message may change, read on the dialog thread right after it, before
// the dialog can paint.
struct Seen {
    std::int32_t hover;
    COLORREF mail;
    COLORREF web;
    bool mailRepainted;
    bool webRepainted;
    HCURSOR cursor;
};

class AboutDialogTest : public ::testing::Test {
protected:
    // The box opens centred on a small window in the screen's top-right corner, clear of the
    // pointer, which rests in the middle of the screen or at its origin: no real mouse move may
    // reach it.
    void SetUp() override {
        g_shellCalls.clear();
        previous_ = framework::ReplaceShellExecute(RecordShellExecute);
        RECT area = {};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
        // On a work area that ends at x = 1920 this window covers the columns 1880 to 1919.
        corner_ = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, area.right - 40, area.top,
                                  40, 40, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        // A fatal failure here skips the test body, but TearDown still runs and puts the shell
        // function back.
        ASSERT_NE(corner_, nullptr);
    }
    void TearDown() override {
        DestroyWindow(corner_);
        framework::ReplaceShellExecute(previous_);
    }

    // Both the pointer and the rectangle are in screen coordinates. The check is not fatal: the
    // script goes on, and the failure explains any hover state that a real mouse move has
    // disturbed.
    static void ExpectPointerOutside(HWND window) {
        POINT pointer = {};
        RECT rect = {};
        GetCursorPos(&pointer);
        GetWindowRect(window, &rect);
        EXPECT_FALSE(PtInRect(&rect, pointer))
            << "the pointer at " << pointer.x << "," << pointer.y << " is over the dialog";
    }

    // Opens the box, plays script on the watcher thread, then asks the box to close. The result is
    // written on the test's thread, and Run returns only after the watcher has been joined, so
    // script may fill the caller's locals by reference.
    INT_PTR RunAbout(AboutDialog& dialog, const std::function<void(HWND)>& script) {
        INT_PTR result = 0;
        driver_.Run([&] { result = dialog.DoModal(); },
                    [&] {
                        const HWND window = driver_.WaitForDialog(kCaption);
                        // This leaves only the lambda. The driver's cancelling then ends whatever
                        // dialog is open, so DoModal can still return.
                        ASSERT_NE(window, nullptr) << "the About box did not open";
                        ExpectPointerOutside(window);
                        script(window);
                        // Also reached when an assertion inside script fails, since that returns
                        // from script alone.
                        PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
                    });
        return result;
    }

    // Sends the mouse message to the spot and reports what it changed.
    Seen Send(const AboutDialog& dialog, HWND window, UINT message, Spot spot) {
        // All of it runs in one call on the dialog thread. The message loop can't deliver a paint
        // message in between, so the update regions still show what the mouse message invalidated.
        Seen seen = {};
        driver_.OnDialogThread([&] {
            const HWND mail = GetDlgItem(window, IDC_MAIL_LINK);
            const HWND web = GetDlgItem(window, IDC_WEB_LINK);
            // Drops repaints still pending from opening the box or from an earlier step; otherwise
            // they would count as caused by this message.
            ValidateRect(mail, nullptr);
            ValidateRect(web, nullptr);
            SendMessageA(window, message, 0, PointParam(PointAt(window, spot)));
            seen.hover = dialog.HoverState;
            seen.mailRepainted = GetUpdateRect(mail, nullptr, FALSE) != FALSE;
            seen.webRepainted = GetUpdateRect(web, nullptr, FALSE) != FALSE;
            // GetCursor answers for the calling thread's input, another reason to read it on the
            // dialog thread.
            seen.cursor = GetCursor();
            seen.mail = PaintOf(window, mail).text;
            seen.web = PaintOf(window, web).text;
        });
        return seen;
    }

    // The window that a real key press would reach. Focus is kept per thread, so GetFocus must be
    // asked on the dialog thread; when no control has it, the dialog itself takes the key.
    HWND KeyTarget(HWND window) const {
        HWND focus = nullptr;
        driver_.OnDialogThread([&] { focus = GetFocus(); });
        return focus != nullptr ? focus : window;
    }

    // Built with the fixture, on the thread that later calls DoModal: the driver remembers that
    // thread's id and creates its invoker window there.
    ModalDriver driver_;
    framework::ShellExecuteFunction previous_ = nullptr;
    HWND corner_ = nullptr;
};

// The script only collects; the comparisons follow once the box is closed. The dialog object
// outlives its window, so its rectangles and cursors can still be read then.
TEST_F(AboutDialogTest, OpensWithItsVersionBlueLinksAndPicture) {
    AboutDialog dialog(corner_);
    std::string version;
    std::string webText;
    std::string mailText;
    Paint web = {};
    Paint mail = {};
    Paint plain = {};
    RECT webRect = {};
    RECT mailRect = {};
    SIZE webTextSize = {};
    BITMAP picture = {};
    std::int32_t hover = -1;
    RunAbout(dialog, [&](HWND window) {
        const HWND webLink = GetDlgItem(window, IDC_WEB_LINK);
        const HWND mailLink = GetDlgItem(window, IDC_MAIL_LINK);
        version = testing_support::WindowText(GetDlgItem(window, IDC_VERSION));
        webText = testing_support::WindowText(webLink);
        mailText = testing_support::WindowText(mailLink);
        driver_.OnDialogThread([&] {
            hover = dialog.HoverState;
            web = PaintOf(window, webLink);
            mail = PaintOf(window, mailLink);
            plain = PaintOf(window, GetDlgItem(window, IDC_VERSION));
            GetWindowRect(webLink, &webRect);
            GetWindowRect(mailLink, &mailRect);
            // Takes the RECT as two points, its corners, and turns screen into dialog client
            // coordinates, the ones that the dialog's own link rectangles are compared in.
            MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&webRect), 2);
            MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&mailRect), 2);
            const HDC dc = GetDC(webLink);
            const auto font = reinterpret_cast<HFONT>(SendMessageA(webLink, WM_GETFONT, 0, 0));
            // Text is measured in the font selected into the device context, so the control's own
            // font has to go in first for the width to match what is drawn.
            const HGDIOBJ old = SelectObject(dc, font);
            GetTextExtentPoint32A(dc, webText.c_str(), static_cast<int>(webText.size()),
                                  &webTextSize);
            SelectObject(dc, old);
            ReleaseDC(webLink, dc);
            // The picture is the first control.
            const HWND image = GetWindow(GetWindow(window, GW_CHILD), GW_HWNDFIRST);
            // The bitmap stays the control's; it is measured here and not deleted.
            const auto bitmap =
                reinterpret_cast<HBITMAP>(SendMessageA(image, STM_GETIMAGE, IMAGE_BITMAP, 0));
            GetObjectA(bitmap, sizeof(picture), &picture);
        });
    });

    EXPECT_EQ(version, "1.03.0") << "control 1001 shows the module's version";
    // No mouse message has been sent yet, so the state is still the one before any move.
    EXPECT_EQ(hover, HoverInitial);
    EXPECT_EQ(webText, kWebLinkTarget) << "the web link opens what it shows";
    EXPECT_EQ("mailto:" + mailText, kMailLinkTarget);
    EXPECT_EQ(web.text, kBlue) << "got " << Hex(web.text);
    EXPECT_EQ(mail.text, kBlue) << "got " << Hex(mail.text);
    EXPECT_EQ(web.backgroundMode, TRANSPARENT);
    EXPECT_EQ(mail.backgroundMode, TRANSPARENT);
    EXPECT_EQ(plain.text, GetSysColor(COLOR_WINDOWTEXT))
        << "other statics keep the dialog's colours: got " << Hex(plain.text);
    // A new device context starts out opaque, so this shows that the transparent mode is set for
    // the links alone.
    EXPECT_EQ(plain.backgroundMode, OPAQUE);
    EXPECT_NE(plain.brush, nullptr);
    EXPECT_EQ(web.brush, plain.brush) << "the links keep the dialog's background brush";
    EXPECT_EQ(mail.brush, plain.brush);
    EXPECT_EQ(dialog.WebLinkRect.left, webRect.left);
    EXPECT_EQ(dialog.WebLinkRect.top, webRect.top);
    EXPECT_EQ(dialog.WebLinkRect.right, webRect.right);
    EXPECT_EQ(dialog.WebLinkRect.bottom, webRect.bottom);
    EXPECT_EQ(dialog.MailLinkRect.left, mailRect.left);
    EXPECT_EQ(dialog.MailLinkRect.right, webRect.left) << "the links touch without overlapping";
    // Keeps Spot::WebBlank meaningful. In a link 100 wide with right-aligned text of 90, 94 is
    // below 100 and the text starts near column 10, so column 1 is blank.
    EXPECT_LT(webTextSize.cx + 4, webRect.right - webRect.left)
        << "the web link has a blank part left of its text";
    // The system's cursors are shared: loading one again gives the same handle, so handles can be
    // compared.
    EXPECT_EQ(dialog.LinkCursor, LoadCursorA(nullptr, IDC_HELP));
    EXPECT_EQ(dialog.ArrowCursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(picture.bmWidth, 32) << "the picture is bitmap 129";
    EXPECT_EQ(picture.bmHeight, 32);
}

// A walk of mouse moves, each step with what it must leave behind. Every cell of the hover
// table is crossed once: the first walk from the initial state through all the others, the
// next two from the initial state onto each link.
struct Step {
    Spot spot;
    std::int32_t hover;
    COLORREF mail;
    COLORREF web;
    // Whether the move left the control with an area waiting to be painted, not whether its colour
    // changed.
    bool mailRepainted;
    bool webRepainted;
};

struct Walk {
    const char* name;
    std::vector<Step> steps;
};

// Four states, the initial one included, times three targets make twelve cells: ten in the first
// walk and one in each of the others. Entering a link from another state invalidates both links,
// leaving one for the blank area invalidates only that one, and staying put invalidates neither.
// The first move off the links also invalidates both. Each step starts from the state the one
// before it left, so steps can't be reordered or dropped on their own.
TEST_F(AboutDialogTest, MouseMovesFollowTheHoverTable) {
    const Walk walks[] = {
        {"from initial elsewhere, then every other cell",
         {
             {Spot::Elsewhere, HoverNone, kBlue, kBlue, true, true},
             {Spot::Elsewhere, HoverNone, kBlue, kBlue, false, false},
             {Spot::Mail, HoverMail, kNavy, kBlue, true, true},
             {Spot::MailLast, HoverMail, kNavy, kBlue, false, false},
             {Spot::WebFirst, HoverWeb, kBlue, kNavy, true, true},
             {Spot::WebText, HoverWeb, kBlue, kNavy, false, false},
             {Spot::Elsewhere, HoverNone, kBlue, kBlue, false, true},
             {Spot::WebBlank, HoverWeb, kBlue, kNavy, true, true},
             {Spot::MailLast, HoverMail, kNavy, kBlue, true, true},
             {Spot::Elsewhere, HoverNone, kBlue, kBlue, true, false},
         }},
        {"from initial onto the e-mail link", {{Spot::Mail, HoverMail, kNavy, kBlue, true, true}}},
        {"from initial onto the web link", {{Spot::WebText, HoverWeb, kBlue, kNavy, true, true}}},
    };
    const HCURSOR help = LoadCursorA(nullptr, IDC_HELP);
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    for (const Walk& walk : walks) {
        SCOPED_TRACE(walk.name);
        // A new dialog for each walk, since only a fresh one is in the initial state.
        AboutDialog dialog(corner_);
        RunAbout(dialog, [&](HWND window) {
            for (size_t i = 0; i < walk.steps.size(); ++i) {
                const Step& step = walk.steps[i];
                SCOPED_TRACE("step " + std::to_string(i) + ": " + Name(step.spot));
                const Seen seen = Send(dialog, window, WM_MOUSEMOVE, step.spot);
                EXPECT_EQ(seen.hover, step.hover);
                EXPECT_EQ(seen.mail, step.mail)
                    << "e-mail link got " << Hex(seen.mail) << ", expected " << Hex(step.mail);
                EXPECT_EQ(seen.web, step.web)
                    << "web link got " << Hex(seen.web) << ", expected " << Hex(step.web);
                EXPECT_EQ(seen.mailRepainted, step.mailRepainted) << "e-mail link repainted";
                EXPECT_EQ(seen.webRepainted, step.webRepainted) << "web link repainted";
                // Both links share the help cursor; only the blank area shows the arrow.
                EXPECT_EQ(seen.cursor, step.hover == HoverNone ? arrow : help);
            }
        });
    }
}

TEST_F(AboutDialogTest, ClicksOpenTheLinkUnderThePointerAndChangeNothingElse) {
    struct Case {
        Spot spot;
        const char* target; // null: nothing is opened
    };
    // The whole control counts as the link, so its blank part opens the target as well, and the
    // border columns 0 and -1 must go to different links.
    const Case cases[] = {
        {Spot::WebText, kWebLinkTarget},  {Spot::WebBlank, kWebLinkTarget},
        {Spot::WebFirst, kWebLinkTarget}, {Spot::MailLast, kMailLinkTarget},
        {Spot::Mail, kMailLinkTarget},    {Spot::Elsewhere, nullptr},
    };
    AboutDialog dialog(corner_);
    RunAbout(dialog, [&](HWND window) {
        // The pointer was last over the e-mail link: clicks must not move the hover state.
        Send(dialog, window, WM_MOUSEMOVE, Spot::Mail);
        for (const Case& c : cases) {
            SCOPED_TRACE(Name(c.spot));
            // Empties the record so that the count below belongs to this click alone. The dialog
            // thread is handling no click at this point.
            g_shellCalls.clear();
            const Seen seen = Send(dialog, window, WM_LBUTTONDOWN, c.spot);
            // A sent message returns after the dialog has handled it, so the record is complete
            // when it is copied below. A call on either button message is counted, and one on both
            // would give two and fail.
            SendMessageA(window, WM_LBUTTONUP, 0, PointParam(PointAt(window, c.spot)));
            const std::vector<ShellCall> calls = g_shellCalls;
            if (c.target == nullptr) {
                EXPECT_TRUE(calls.empty()) << "got " << calls.size() << " shell calls, expected 0";
            } else {
                // Fatal, because the lines below index the first call. The box is still closed by
                // RunAbout.
                ASSERT_EQ(calls.size(), 1u);
                EXPECT_EQ(calls[0].owner, nullptr);
                EXPECT_EQ(calls[0].verb, "open");
                EXPECT_EQ(calls[0].file, c.target);
                EXPECT_TRUE(calls[0].noParameters);
                EXPECT_TRUE(calls[0].noDirectory);
                EXPECT_EQ(calls[0].show, SW_SHOWNORMAL);
            }
            // On Spot::WebText, for example, the web link opens while the e-mail link stays navy
            // and the web link stays blue.
            EXPECT_EQ(seen.hover, HoverMail) << "a click leaves the hover state";
            EXPECT_EQ(seen.mail, kNavy) << "got " << Hex(seen.mail);
            EXPECT_EQ(seen.web, kBlue) << "got " << Hex(seen.web);
            EXPECT_FALSE(seen.mailRepainted);
            EXPECT_FALSE(seen.webRepainted);
            EXPECT_TRUE(IsWindow(window)) << "the dialog stays open";
        }
    });
}

// Calls the driver directly instead of RunAbout, which would post a close of its own after the
// script and so hide a key that does nothing.
TEST_F(AboutDialogTest, ClosesThroughTheBaseHandling) {
    enum class Close { EscapeKey, CloseBox, EnterKey };
    struct Case {
        const char* name;
        Close close;
        INT_PTR result;
    };
    const Case cases[] = {
        {"Escape", Close::EscapeKey, IDCANCEL},
        {"close box", Close::CloseBox, IDCANCEL},
        {"Enter", Close::EnterKey, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AboutDialog dialog(corner_);
        INT_PTR result = 0;
        driver_.Run([&] { result = dialog.DoModal(); },
                    [&] {
                        const HWND window = driver_.WaitForDialog(kCaption);
                        ASSERT_NE(window, nullptr) << "the About box did not open";
                        const HWND target = KeyTarget(window);
                        switch (c.close) {
                        case Close::EscapeKey:
                            // Posted, not sent: the modal loop turns Escape and Enter into
                            // commands as it takes them from the queue, which a sent message
                            // bypasses. The last argument holds a repeat count of 1 in its low
                            // word and the key's scan code above it, 0x01 here and 0x1C for Enter.
                            PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
                            break;
                        case Close::EnterKey:
                            PostMessageA(target, WM_KEYDOWN, VK_RETURN, 0x001C0001);
                            break;
                        case Close::CloseBox:
                            // The default dialog handling turns this into the cancel command,
                            // hence the same result as Escape.
                            PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
                            break;
                        }
                        // Must be waited for inside the script. Once the script ends, the driver
                        // cancels any open dialog, and that too would give IDCANCEL.
                        EXPECT_TRUE(driver_.WaitUntilClosed(window)) << "the About box stays";
                    });
        EXPECT_EQ(result, c.result);
        // The text is kept in the dialog object and stays readable after its window is gone.
        EXPECT_EQ(dialog.VersionText, "1.03.0");
        EXPECT_TRUE(g_shellCalls.empty());
    }
}

} // namespace
} // namespace eolwise
