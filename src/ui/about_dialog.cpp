/*
 * Runs the About box, whose two links are static controls coloured by the dialog. OnInitDialog
 * measures their rectangles and sets the first colours; each mouse move then finds the place under
 * the pointer, looks it up together with HoverState, and stores new colours and asks for repaints
 * as the transition says. The colours reach the screen when a control is painted and OnCtlColor is
 * asked for them. Clicks are tested against the same rectangles.
 */
#include "ui/about_dialog.h"

#include "framework/shell_open.h"

#include "about_texts.h"
#include "resource.h"
#include "version.h"

namespace eolwise {

// A const at namespace scope is private to its file by default; the extern declarations in the
// header, seen first, make both arrays visible elsewhere.
const char kWebLinkTarget[] = EOLWISE_WEB_ADDRESS;
const char kMailLinkTarget[] = "mailto:" EOLWISE_MAIL_ADDRESS;

namespace {

constexpr COLORREF kLinkColor = RGB(0, 0, 255);
constexpr COLORREF kHoverColor = RGB(0, 0, 128);

// Where the pointer is now, as against HoverState, which remembers where it was.
enum class Place { Web, Mail, Elsewhere };

// What a mouse move does to HoverState: the new state, and which links get a fresh colour and
// a repaint. A link that is repainted is navy when it is under the pointer, blue otherwise.
struct HoverTransition {
    std::int32_t from;
    Place place;
    std::int32_t to;
    bool repaintWeb;
    bool repaintMail;
};

// One row for each pair of four states and three places, twelve in all. Staying in the same place
// repaints nothing, which avoids flicker; the first move repaints both links wherever it lands. A
// new HoverStateValue or Place needs its own rows here, or FindTransition answers with a full
// repaint.
constexpr HoverTransition kHoverTransitions[] = {
    {HoverInitial, Place::Web, HoverWeb, true, true},
    {HoverInitial, Place::Mail, HoverMail, true, true},
    {HoverInitial, Place::Elsewhere, HoverNone, true, true},
    {HoverNone, Place::Web, HoverWeb, true, true},
    {HoverNone, Place::Mail, HoverMail, true, true},
    {HoverNone, Place::Elsewhere, HoverNone, false, false},
    {HoverMail, Place::Web, HoverWeb, true, true},
    {HoverMail, Place::Mail, HoverMail, false, false},
    {HoverMail, Place::Elsewhere, HoverNone, false, true},
    {HoverWeb, Place::Web, HoverWeb, false, false},
    {HoverWeb, Place::Mail, HoverMail, true, true},
    {HoverWeb, Place::Elsewhere, HoverNone, true, false},
};

// A state outside the table (none is reachable) repaints both links, so neither keeps a stale
// colour.
HoverTransition FindTransition(std::int32_t from, Place place) {
    for (const HoverTransition& transition : kHoverTransitions) {
        if (transition.from == from && transition.place == place) {
            return transition;
        }
    }
    // The same rule as in the table: the new state depends on the place alone.
    const std::int32_t to = place == Place::Web    ? HoverWeb
                            : place == Place::Mail ? HoverMail
                                                   : HoverNone;
    return {from, place, to, true, true};
}

// The control's whole window, blank parts included, in the dialog's client coordinates.
RECT ClientRectOfControl(HWND dialog, HWND control) {
    RECT rect = {};
    GetWindowRect(control, &rect);
    // GetWindowRect answers in screen coordinates, while mouse messages carry client ones. With
    // the client area starting at screen (100, 200), a corner at (150, 230) becomes (50, 30).
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    ScreenToClient(dialog, &corners[0]);
    ScreenToClient(dialog, &corners[1]);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

void Repaint(HWND control) {
    // TRUE has the background erased first: the link text is drawn transparently and would
    // otherwise go over the old text.
    InvalidateRect(control, nullptr, TRUE);
}

} // namespace

AboutDialog::AboutDialog(HWND parent) : Dialog(IDD_ABOUT, parent) {}

AboutDialog::~AboutDialog() = default;

const framework::MessageMap* AboutDialog::GetMessageMap() const {
    // Static, as the returned pointer has to stay valid after the call.
    static const framework::MessageMapEntry entries[] = {
        framework::OnControlColor<AboutDialog, &AboutDialog::OnCtlColor>(),
        framework::OnMouse<AboutDialog, &AboutDialog::OnLButtonDown>(WM_LBUTTONDOWN),
        framework::OnMouse<AboutDialog, &AboutDialog::OnMouseMove>(WM_MOUSEMOVE),
    };
    static const framework::MessageMap map =
        framework::MakeMessageMap(Dialog::GetMessageMap(), entries);
    return &map;
}

void AboutDialog::DoDataExchange(framework::DataExchange& dx) {
    framework::DDX_Control(dx, IDC_WEB_LINK, WebLink);
    framework::DDX_Control(dx, IDC_MAIL_LINK, MailLink);
    framework::DDX_Text(dx, IDC_VERSION, VersionText);
}

BOOL AboutDialog::OnInitDialog() {
    Dialog::OnInitDialog();
    // Set before UpdateData(false), which takes the text to its control through DoDataExchange.
    VersionText = EOLWISE_VERSION_TEXT;
    UpdateData(false);
    // Cursors loaded with a null instance are shared system cursors, so the dialog must not
    // destroy them.
    LinkCursor = LoadCursorA(nullptr, IDC_HELP);
    ArrowCursor = LoadCursorA(nullptr, IDC_ARROW);
    HoverState = HoverInitial;
    // Measured once, so the rectangles hold only while the controls stay where they are in the
    // dialog.
    WebLinkRect = ClientRectOfControl(Window(), GetDlgItem(Window(), IDC_WEB_LINK));
    WebLinkColor = kLinkColor;
    MailLinkRect = ClientRectOfControl(Window(), GetDlgItem(Window(), IDC_MAIL_LINK));
    MailLinkColor = kLinkColor;
    return TRUE;
}

HBRUSH AboutDialog::OnCtlColor(HDC dc, HWND control, UINT kind) {
    // The base goes first: the link colours set below then replace whatever it put into dc, and
    // its brush still paints the background.
    const HBRUSH brush = Dialog::OnCtlColor(dc, control, kind);
    switch (GetDlgCtrlID(control)) {
    case IDC_MAIL_LINK:
        SetTextColor(dc, MailLinkColor);
        SetBkMode(dc, TRANSPARENT);
        break;
    case IDC_WEB_LINK:
        SetTextColor(dc, WebLinkColor);
        SetBkMode(dc, TRANSPARENT);
        break;
    default:
        break;
    }
    return brush;
}

void AboutDialog::OnMouseMove(UINT, POINT point) {
    // The web link is tested first and would win if the rectangles overlapped. PtInRect leaves out
    // the right and bottom edges.
    const Place place = PtInRect(&WebLinkRect, point)    ? Place::Web
                        : PtInRect(&MailLinkRect, point) ? Place::Mail
                                                         : Place::Elsewhere;
    const HoverTransition transition = FindTransition(HoverState, place);
    // Over the e-mail link that link is handled first; otherwise the web link is.
    if (place == Place::Mail) {
        // Going straight from the web link to this one finds the row HoverWeb, Place::Mail: both
        // repaint, this link in navy and the web link back in blue.
        if (transition.repaintMail) {
            MailLinkColor = kHoverColor;
            Repaint(MailLink.Window());
        }
        if (transition.repaintWeb) {
            WebLinkColor = kLinkColor;
            Repaint(WebLink.Window());
        }
    } else {
        if (transition.repaintWeb) {
            WebLinkColor = place == Place::Web ? kHoverColor : kLinkColor;
            Repaint(WebLink.Window());
        }
        if (transition.repaintMail) {
            // The pointer is on the web link or on neither here, so this link can only turn blue.
            MailLinkColor = kLinkColor;
            Repaint(MailLink.Window());
        }
    }
    // Set at each move, even when the state stays the same, because the default handling of
    // WM_SETCURSOR can put the window's own cursor back in between.
    SetCursor(place == Place::Elsewhere ? ArrowCursor : LinkCursor);
    HoverState = transition.to;
    Default();
}

void AboutDialog::OnLButtonDown(UINT, POINT point) {
    // Tests the point itself and not HoverState, so a click works even when no mouse move came
    // before it.
    if (PtInRect(&WebLinkRect, point)) {
        framework::ShellOpen(kWebLinkTarget);
    } else if (PtInRect(&MailLinkRect, point)) {
        framework::ShellOpen(kMailLinkTarget);
    }
    Default();
}

} // namespace eolwise
