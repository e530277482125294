// The whole system through the stand-in host: EOLWISE.dll registered by regsvr32, created
// through COM by its ProgID, connected, driven and let go, with real files on disk.
#include "resource.h"

#include "git_rules_off.h"
#include "host_process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The outer quotes belong to the value, and each \\n is a backslash followed by the letter n, not
// a line break. The constant is compared with a line of the host's log, where the command string
// stands quoted and escaped on a single line.
const std::string kCommandString = "\"EolwiseCommand\\nEnable/disable Eolwise Command\\nEnable/"
                                   "disable Eolwise Command\\nEnable/disable Eolwise\"";

class EndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterModule(EOLWISE_DLL);
        StoreGitRulesOff();
    }
    static void TearDownTestSuite() { ForgetGitRulesSetting(); }

    void SetUp() override { folder_ = TestFolder("eolwise_e2e_"); }

    // Attributes are reset first because DeleteFileA refuses a read-only file. The folder goes
    // last because RemoveDirectoryA removes only an empty one. Results are ignored, so a file that
    // is already gone does not fail the test.
    void TearDown() override {
        for (const std::string& file : files_) {
            SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(file.c_str());
        }
        RemoveDirectoryA(folder_.c_str());
    }

    std::string File(const std::string& name, const std::string& bytes) {
        const std::string path = folder_ + "\\" + name;
        WriteAll(path, bytes);
        files_.push_back(path);
        return path;
    }

    // A devhost run that must end well and let the module go.
    Output Host(const std::string& arguments, DWORD deadline = 60000) {
        // The program path is quoted so that a space in it does not split it into two arguments.
        // The checks are EXPECTs, which lets the caller still receive the output and add its own
        // findings. A test that expects a message box cannot use this helper and calls RunProgram
        // itself, as AFailedSaveIsShownToTheUserAndNotToTheHost does.
        Output output = RunProgram("\"" + WindowsPath(DEVHOST) + "\" " + arguments, deadline);
        EXPECT_EQ(0u, output.exitCode) << output.Text();
        EXPECT_TRUE(output.Has("unload: DllCanUnloadNow -> S_OK")) << output.Text();
        EXPECT_TRUE(output.Starting("message:").empty()) << output.Text();
        return output;
    }

    std::string folder_;
    std::vector<std::string> files_;
};

// One connection and its outcome. The integers are VARIANT_BOOL values as the log prints them, so
// true is -1. The connected field serves twice: as the flag that AddCommand hands back and as the
// one that OnConnection reports.
struct ConnectionCase {
    const char* arguments;
    int firstTime;
    bool button;
    int connected;
};

TEST_F(EndToEnd, ConnectionAddsTheCommandAndTheButtonOnlyOnAFirstTimeOfMinusOne) {
    // The third row passes 1, which is nonzero but not VARIANT_TRUE, and gets the command without
    // the button. The fourth is a genuine first time whose command is refused: no button follows
    // and the add-in reports connected 0, though the call itself still returns S_OK.
    const ConnectionCase cases[] = {
        {"--first-time -1", -1, true, -1},
        {"--first-time 0", 0, false, -1},
        {"--first-time 1", 1, false, -1},
        {"--first-time -1 --add-command-fails", -1, false, 0},
    };
    for (const ConnectionCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Output out = Host(std::string(c.arguments) + " --cookie 1234");
        EXPECT_TRUE(out.Has("connect: OnConnection(first-time " + std::to_string(c.firstTime) +
                            ", cookie 1234) -> S_OK, connected " + std::to_string(c.connected)))
            << out.Text();
        // The positions of these log lines are what the order checks compare. An index at or past
        // lines.size() counts as not found, so the two ASSERT_LTs below must pass before the
        // comparisons mean anything.
        const std::size_t info =
            out.Index("call: SetAddInInfo(instance EOLWISE.dll, commands, 128, 129, cookie 1234)");
        const std::size_t command = out.Index(
            "call: AddCommand(" + kCommandString +
            ", \"EolwiseCommandMethod\", 0, cookie 1234) -> added " + std::to_string(c.connected));
        const std::size_t advise = out.Index("call: Advise(IApplicationEvents) -> cookie 1001");
        const std::size_t adviseDebugger =
            out.Index("call: Advise(IDebuggerEvents) -> cookie 2001");
        ASSERT_LT(info, out.lines.size()) << out.Text();
        ASSERT_LT(command, out.lines.size()) << out.Text();
        // Since info is known to lie inside the log, being smaller than it also proves that the
        // Advise line is there. The same holds for the debugger's line.
        EXPECT_LT(advise, info) << "events must be live before the host hears of the command\n"
                                << out.Text();
        EXPECT_LT(adviseDebugger, info) << out.Text();
        EXPECT_LT(info, command) << out.Text();
        const auto buttons = out.Starting("call: AddCommandBarButton");
        // The count is asserted before buttons[0] is read, as the vector may be empty. The button
        // names the command by the first field of the command string, EolwiseCommand.
        if (c.button) {
            ASSERT_EQ(1u, buttons.size()) << out.Text();
            EXPECT_EQ("call: AddCommandBarButton(1, \"EolwiseCommand\", cookie 1234)", buttons[0]);
        } else {
            EXPECT_TRUE(buttons.empty()) << out.Text();
        }
        // Whether or not the command was added, the subscriptions last until disconnection.
        EXPECT_TRUE(out.Has("call: Unadvise(IApplicationEvents, cookie 1001) -> S_OK"))
            << out.Text();
        EXPECT_TRUE(out.Has("call: Unadvise(IDebuggerEvents, cookie 2001) -> S_OK")) << out.Text();
    }
}

TEST_F(EndToEnd, AnApplicationWithoutIApplicationIsDeclinedAfterOneQuestion) {
    // With no --first-time or --cookie given, the host connects with -1 and 42, the values
    // expected in this log and in later tests.
    const Output out = Host("--no-application");
    EXPECT_TRUE(out.Has("connect: OnConnection(first-time -1, cookie 42) -> S_OK, connected 0"))
        << out.Text();
    // Counting every call line, rather than looking for particular ones, shows that nothing else
    // was asked of the host once the interface was refused. Declining is reported through
    // connected 0 with S_OK, not through a failure code.
    const auto calls = out.Starting("call:");
    ASSERT_EQ(1u, calls.size()) << out.Text();
    EXPECT_EQ("call: QueryInterface(IApplication) -> E_NOINTERFACE", calls[0]);
}

TEST_F(EndToEnd, WithoutADebuggerOnlyTheApplicationSinkIsSubscribed) {
    // The debugger can be missing in two ways, and both must end alike: it is asked for once, no
    // second sink is advised, and the connection still succeeds with connected -1.
    for (const char* arguments : {"--no-debugger", "--debugger-fails"}) {
        SCOPED_TRACE(arguments);
        const Output out = Host(arguments);
        EXPECT_TRUE(out.Has("connect: sinks advised: application 1, debugger 0")) << out.Text();
        EXPECT_EQ(1u, out.Starting("call: Debugger").size()) << out.Text();
        // Exactly one Unadvise, and it carries the application's cookie: a sink that was not
        // subscribed must not be released with a stale or zero cookie.
        const auto unadvised = out.Starting("call: Unadvise");
        ASSERT_EQ(1u, unadvised.size()) << out.Text();
        EXPECT_EQ("call: Unadvise(IApplicationEvents, cookie 1001) -> S_OK", unadvised[0]);
        EXPECT_TRUE(
            out.Has("connect: OnConnection(first-time -1, cookie 42) -> S_OK, connected -1"))
            << out.Text();
    }
}

TEST_F(EndToEnd, DisconnectionUnadvisesBothSinksWhateverTheLastTimeFlag) {
    // The flag is passed as true and as false. Both runs must end with no sinks left at the host,
    // since a sink still held there would keep a reference into the module.
    for (const char* arguments : {"--last-time -1", "--last-time 0"}) {
        SCOPED_TRACE(arguments);
        const Output out = Host(arguments);
        EXPECT_TRUE(out.Has("connect: sinks advised: application 1, debugger 1")) << out.Text();
        EXPECT_TRUE(out.Has("call: Unadvise(IApplicationEvents, cookie 1001) -> S_OK"))
            << out.Text();
        EXPECT_TRUE(out.Has("call: Unadvise(IDebuggerEvents, cookie 2001) -> S_OK")) << out.Text();
        EXPECT_TRUE(out.Has("disconnect: sinks left: application 0, debugger 0")) << out.Text();
    }
}

TEST_F(EndToEnd, AFailedAdviseIsNotUnadvised) {
    const Output out = Host("--refuse-advise");
    // Two Advise calls show that a refusal of the first does not stop the second from being tried.
    // Neither yields a cookie to give back, and the connection succeeds without events.
    EXPECT_EQ(2u, out.Starting("call: Advise").size()) << out.Text();
    EXPECT_TRUE(out.Starting("call: Unadvise").empty()) << out.Text();
    EXPECT_TRUE(out.Has("connect: OnConnection(first-time -1, cookie 42) -> S_OK, connected -1"))
        << out.Text();
}

struct SaveCase {
    int mode;
    std::string expected;
};

TEST_F(EndToEnd, ASaveConvertsTheSavedFileInEachMode) {
    // The text holds a CR LF, a bare LF and a CR CR LF. Mode 1 takes one CR from before each LF,
    // so the last ending becomes CR LF and not LF. Mode 2 adds a CR only to an LF that has none
    // before it, so the last ending stays as it is. Mode 0 changes nothing.
    const std::string saved = "one\r\ntwo\nthree\r\r\n";
    const SaveCase cases[] = {
        {0, saved},
        {1, "one\ntwo\nthree\r\n"},
        {2, "one\r\ntwo\r\nthree\r\r\n"},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        // Each mode gets a fresh file, because a save rewrites the file in place and would spoil
        // the input of the next case.
        const std::string path = File("mode" + std::to_string(c.mode) + ".txt", saved);
        // With the rules off: with them on, Default asks for the name to look them up.
        const Output out = Host("--set-editorconfig 0 --set-mode " + std::to_string(c.mode) +
                                " --save \"" + path + "\"");
        EXPECT_EQ(c.expected, ReadAll(path)) << out.Text();
        EXPECT_EQ(1u, out.Starting("save:").size()) << out.Text();
        EXPECT_TRUE(out.Has("event: DocumentSave -> S_OK")) << out.Text();
        if (c.mode == 0) {
            EXPECT_TRUE(out.Starting("call: FullName").empty()) << "Default asked the host\n"
                                                                << out.Text();
        }
    }
}

// Larger than the 1 MiB that a save holds at a time: a CR LF pair straddles the first piece's
// end, CR CR LF the second's.
TEST_F(EndToEnd, ASaveLargerThanAPieceConvertsWhole) {
    // A stretch of the input next to what mode 1 (unix) and mode 2 (windows) make of it. The parts
    // are joined below, so one table gives the input and both results.
    struct Part {
        std::string saved;
        std::string unix;
        std::string windows;
    };
    const std::size_t piece = 1 << 20;
    // With P for the piece size, P-1 letters put the first CR at offset P-1 and its LF at P. The
    // six bytes of the second part end at P+5, and P-7 more letters reach 2P-2, so CR CR fill the
    // end of the second piece and the LF opens the third. The CR after c has no LF behind it and
    // stays in both modes.
    const Part parts[] = {
        {std::string(piece - 1, 'a'), std::string(piece - 1, 'a'), std::string(piece - 1, 'a')},
        {"\r\nb\nc\r", "\nb\nc\r", "\r\nb\r\nc\r"},
        {std::string(piece - 7, 'd'), std::string(piece - 7, 'd'), std::string(piece - 7, 'd')},
        {"\r\r\n\ne", "\r\n\ne", "\r\r\n\r\ne"},
    };
    std::string saved;
    // Indexed by mode. Entry 0 stays empty and is not used, as only modes 1 and 2 are run.
    std::string expected[3];
    for (const Part& part : parts) {
        saved += part.saved;
        expected[1] += part.unix;
        expected[2] += part.windows;
    }
    // These guard the arithmetic of the table: if a part changes length, the endings no longer
    // straddle the pieces and the test stops here instead of passing without testing the boundary.
    ASSERT_EQ(saved.substr(piece - 1, 2), "\r\n");
    ASSERT_EQ(saved.substr(2 * piece - 2, 3), "\r\r\n");
    for (const int mode : {1, 2}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const std::string path = File("large" + std::to_string(mode) + ".txt", saved);
        const Output out = Host("--set-mode " + std::to_string(mode) + " --save \"" + path + "\"");
        const std::string got = ReadAll(path);
        // A plain comparison inside EXPECT_TRUE keeps a failure readable: EXPECT_EQ would print
        // both strings, each over two million characters long.
        EXPECT_TRUE(got == expected[mode])
            << got.size() << " bytes, expected " << expected[mode].size() << "\n"
            << out.Text();
    }
}

TEST_F(EndToEnd, TheSavedDocumentIsConvertedWhileAnotherIsActive) {
    const std::string text = "a\r\nb\r\n";
    const std::string active = File("active.txt", text);
    const std::string saved = File("saved.txt", text);
    const Output out = Host("--set-mode 1 --active \"" + active + "\" --save \"" + saved + "\"");
    EXPECT_EQ("a\nb\n", ReadAll(saved)) << out.Text();
    EXPECT_EQ(text, ReadAll(active)) << "the active document was touched\n" << out.Text();

    // The active file still holds its CR LF endings after the first run, so a conversion seen now
    // can only come from this save.
    const Output unnamed = Host("--set-mode 1 --active \"" + active + "\" --save-unnamed");
    EXPECT_EQ("a\nb\n", ReadAll(active)) << "an unnamed save falls back to the active document\n"
                                         << unnamed.Text();
}

TEST_F(EndToEnd, ASavedBitmapIsLeftAsItWas) {
    // The length is given because the data holds zero bytes, at the first of which a plain C
    // string would end. It contains both a CR LF and lone LFs, so a conversion in either mode
    // would change it.
    std::string bitmap("BM\x3e\0\0\0\0\0\0\0\x0a\0\0\0\r\n\0\n\x28\0\0\0\n\r", 24);
    for (const int mode : {1, 2}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const std::string path = File("glyph" + std::to_string(mode) + ".bmp", bitmap);
        const Output out = Host("--set-mode " + std::to_string(mode) + " --save \"" + path + "\"");
        EXPECT_EQ(bitmap, ReadAll(path)) << out.Text();
    }
}

TEST_F(EndToEnd, TheCommandRunsByNameAndTheModePickedIsStoredAndUsed) {
    const std::string text = "x\r\ny\r\n";
    const std::string before = File("before.txt", text);
    const std::string after = File("after.txt", text);
    // The options are carried out in the order given: a save under mode 0, the command with its
    // click on the Unix mode, then a second save. The first file must therefore stay as written
    // and the second be converted within the same host process.
    const Output out = Host("--set-mode 0 --dialog-click " + std::to_string(IDC_MODE_UNIX) +
                            " --save \"" + before + "\" --command --save \"" + after + "\"");
    EXPECT_TRUE(out.Has("command: GetIDsOfNames(\"EolwiseCommandMethod\") -> S_OK, id 1"))
        << out.Text();
    EXPECT_TRUE(out.Has("command: Invoke(1) -> S_OK")) << out.Text();
    // The host's modeless windows are to be disabled before the dialog opens and enabled again
    // after it closes. The chain off < opened < on < lines.size() proves the order and also that
    // all three lines are present.
    const std::size_t off = out.Index("call: EnableModeless(0)");
    const auto openedLines = out.Starting("dialog: options");
    ASSERT_EQ(1u, openedLines.size()) << out.Text();
    EXPECT_NE(std::string::npos, openedLines[0].find("checked " + std::to_string(IDC_MODE_DEFAULT)))
        << "the dialog did not open on the stored mode: " << openedLines[0];
    const std::size_t opened = out.Index("dialog: escape");
    const std::size_t on = out.Index("call: EnableModeless(-1)");
    EXPECT_LT(off, opened) << out.Text();
    EXPECT_LT(opened, on) << out.Text();
    EXPECT_LT(on, out.lines.size()) << out.Text();
    // Read right after the command returns, before the module's stop saves the mode as well.
    const std::size_t ran = out.Index("command: Invoke(1) -> S_OK");
    // The next line of the log is read by position, so it has to exist first.
    ASSERT_LT(ran + 1, out.lines.size()) << out.Text();
    EXPECT_EQ("registry: EnableM 1", out.lines[ran + 1]) << "the command did not store the mode\n"
                                                         << out.Text();
    EXPECT_EQ(text, ReadAll(before)) << out.Text();
    EXPECT_EQ("x\ny\n", ReadAll(after)) << out.Text();
}

TEST_F(EndToEnd, AnAboutBoxOpenedByTheClickIsClosedBeforeTheOptionsDialog) {
    const Output out =
        Host("--dialog-click " + std::to_string(IDC_ABOUT_BUTTON) + " --command", 30000);
    // The two comparisons further down place the About box's closing before the escape that ends
    // the options dialog, and the last one proves that the escape was logged.
    const std::size_t about = out.Index("dialog: about \"About Eolwise\" closed");
    const std::size_t escape = out.Index("dialog: escape");
    ASSERT_LT(about, out.lines.size()) << out.Text();
    EXPECT_LT(about, escape) << out.Text();
    EXPECT_LT(escape, out.lines.size()) << out.Text();
    EXPECT_TRUE(out.Has("command: Invoke(1) -> S_OK")) << out.Text();
}

TEST_F(EndToEnd, AFailedSaveIsShownToTheUserAndNotToTheHost) {
    const std::string missing = folder_ + "\\missing.txt";
    // Host() would fail on the message that this test wants, so the program is run directly and
    // the unload check is repeated at the end. The file is not created, which makes the copy fail
    // with error 2, ERROR_FILE_NOT_FOUND.
    const Output out =
        RunProgram("\"" + WindowsPath(DEVHOST) + "\" --set-mode 1 --save \"" + missing + "\"");
    const auto messages = out.Starting("message:");
    ASSERT_EQ(1u, messages.size()) << out.Text();
    // The start and the end of the message are checked separately because the text between them
    // varies with the path.
    EXPECT_EQ(0u, messages[0].find("message: \"Failed to copy to temporary file ")) << messages[0];
    EXPECT_NE(std::string::npos, messages[0].find(" - error 2\" (caption \"Eolwise\")"))
        << "the text or the module's own caption is wrong: " << messages[0];
    EXPECT_TRUE(out.Has("event: DocumentSave -> S_OK")) << out.Text();
    EXPECT_TRUE(out.Has("unload: DllCanUnloadNow -> S_OK")) << out.Text();
}

TEST_F(EndToEnd, OtherEventsAreHarmless) {
    const std::string text = "p\r\nq\n";
    const std::string active = File("events.txt", text);
    const Output out = Host("--set-mode 1 --active \"" + active + "\" --events");
    const auto events = out.Starting("event:");
    EXPECT_EQ(12u, events.size()) << out.Text();
    for (const std::string& event : events) {
        // The text \"-> S_OK\" is 7 characters long, so finding its last occurrence at size - 7
        // means that the line ends with it.
        EXPECT_EQ(event.size() - 7, event.rfind("-> S_OK")) << event;
    }
    // Mode 1 would turn the CR LF of this file into LF, so unchanged text shows that these events
    // convert nothing, and the log shows that the active document was not even asked for.
    EXPECT_TRUE(out.Starting("call: ActiveDocument").empty()) << out.Text();
    EXPECT_EQ(text, ReadAll(active));
}

} // namespace
