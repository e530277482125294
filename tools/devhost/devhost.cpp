// The stand-in host: creates the registered add-in through COM, connects it to an application
// object of its own, plays the saves, events and command that it is told to, disconnects, lets
// go of everything and reports what the add-in did.

#include "host_application.h"
#include "host_log.h"
#include "window_watcher.h"

#include "host/devstudio.h"
#include "product_names.h"

#include <objbase.h>
#include <wrl/client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using devhost::HostApplication;
using devhost::HostDocument;
using devhost::HostOptions;
using devhost::Report;
using Microsoft::WRL::ComPtr;

namespace {

// The empty wide literal makes the whole concatenation wide, as CLSIDFromProgID needs, while the
// macro itself stays a narrow string.
constexpr wchar_t kProgId[] = L"" EOLWISE_PROG_ID;
// The locale an English host passes to IDispatch.
constexpr LCID kHostLocale = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);

void Usage() {
    std::fprintf(stderr,
                 "usage: devhost [options] [actions]\n"
                 "options:\n"
                 "  --first-time N      OnConnection's first-time flag (default -1)\n"
                 "  --last-time N       OnDisconnection's last-time flag (default -1)\n"
                 "  --cookie N          the add-in's cookie (default 42)\n"
                 "  --set-mode N        store N as the mode before the add-in loads\n"
                 "  --set-editorconfig N  store N as the EditorConfig switch before it loads\n"
                 "  --add-command-fails AddCommand reports the command as not added\n"
                 "  --no-application    the application object answers no IApplication\n"
                 "  --no-debugger       the Debugger getter yields null\n"
                 "  --debugger-fails    the Debugger getter fails\n"
                 "  --refuse-advise     every Advise fails\n"
                 "  --already-open FILE FILE is open before the add-in connects\n"
                 "  --already-open-binary FILE  the same, opened as binary (no tab sizes)\n"
                 "  --dialog-click ID   click control ID in the options dialog, then Escape\n"
                 "  --interactive       leave the dialogs and messages to the user\n"
                 "actions, in order:\n"
                 "  --active FILE       make FILE the active document\n"
                 "  --open FILE         open FILE: DocumentOpen names it\n"
                 "  --open-binary FILE  the same, opened as binary (no tab sizes)\n"
                 "  --save FILE         save FILE: DocumentSave names its document\n"
                 "  --save-unnamed      DocumentSave with no document\n"
                 "  --events            every other application event, and BreakpointHit\n"
                 "  --command           run the command by name through IDispatch\n");
}

struct Action {
    enum class Kind { Active, Open, Save, SaveUnnamed, Events, Command } kind;
    std::wstring path;
    HostDocument::Kind document = HostDocument::Kind::Text;
};

struct OpenDocument {
    std::wstring path;
    HostDocument::Kind kind;
};

struct Settings {
    VARIANT_BOOL firstTime = VARIANT_TRUE;
    VARIANT_BOOL lastTime = VARIANT_TRUE;
    long cookie = 42;
    bool setMode = false;
    DWORD mode = 0;
    bool setEditorConfig = false;
    DWORD editorConfig = 0;
    int dialogClick = 0;
    bool interactive = false;
    HostOptions host;
    std::vector<OpenDocument> alreadyOpen;
    std::vector<Action> actions;
};

// Converts from the ANSI code page and resolves against the current directory, so that a.txt and
// .\a.txt give one path and later one document. Both buffers limit the path to MAX_PATH
// characters, the terminator included.
std::wstring FullPath(const char* path) {
    wchar_t wide[MAX_PATH] = {};
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH);
    wchar_t full[MAX_PATH] = {};
    GetFullPathNameW(wide, MAX_PATH, full, nullptr);
    return full;
}

bool Parse(int argc, char** argv, Settings& settings) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--first-time" && hasValue) {
            settings.firstTime = static_cast<VARIANT_BOOL>(std::atoi(argv[++i]));
        } else if (option == "--last-time" && hasValue) {
            settings.lastTime = static_cast<VARIANT_BOOL>(std::atoi(argv[++i]));
        } else if (option == "--cookie" && hasValue) {
            settings.cookie = std::atol(argv[++i]);
        } else if (option == "--set-mode" && hasValue) {
            settings.setMode = true;
            settings.mode = static_cast<DWORD>(std::atol(argv[++i]));
        } else if (option == "--set-editorconfig" && hasValue) {
            settings.setEditorConfig = true;
            settings.editorConfig = static_cast<DWORD>(std::atol(argv[++i]));
        } else if (option == "--dialog-click" && hasValue) {
            settings.dialogClick = std::atoi(argv[++i]);
        } else if (option == "--add-command-fails") {
            settings.host.addCommandResult = VARIANT_FALSE;
        } else if (option == "--no-application") {
            settings.host.answersApplication = false;
        } else if (option == "--no-debugger") {
            settings.host.debugger = HostOptions::Debugger::Null;
        } else if (option == "--debugger-fails") {
            settings.host.debugger = HostOptions::Debugger::Fails;
        } else if (option == "--refuse-advise") {
            settings.host.refuseAdvise = true;
        } else if (option == "--interactive") {
            settings.interactive = true;
        } else if (option == "--already-open" && hasValue) {
            settings.alreadyOpen.push_back({FullPath(argv[++i]), HostDocument::Kind::Text});
        } else if (option == "--already-open-binary" && hasValue) {
            settings.alreadyOpen.push_back({FullPath(argv[++i]), HostDocument::Kind::Binary});
        } else if (option == "--open" && hasValue) {
            settings.actions.push_back({Action::Kind::Open, FullPath(argv[++i])});
        } else if (option == "--open-binary" && hasValue) {
            settings.actions.push_back(
                {Action::Kind::Open, FullPath(argv[++i]), HostDocument::Kind::Binary});
        } else if (option == "--active" && hasValue) {
            settings.actions.push_back({Action::Kind::Active, FullPath(argv[++i])});
        } else if (option == "--save" && hasValue) {
            settings.actions.push_back({Action::Kind::Save, FullPath(argv[++i])});
        } else if (option == "--save-unnamed") {
            settings.actions.push_back({Action::Kind::SaveUnnamed, {}});
        } else if (option == "--events") {
            settings.actions.push_back({Action::Kind::Events, {}});
        } else if (option == "--command") {
            settings.actions.push_back({Action::Kind::Command, {}});
        } else {
            return false;
        }
    }
    return true;
}

// A setting's value in the add-in's key, as the report shows it.
std::string RegistryValue(const char* name) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    // The type filter makes a value of another type fail like a missing one, so both are reported
    // as none.
    if (RegGetValueA(HKEY_CURRENT_USER, EOLWISE_ADD_IN_KEY, name, RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS) {
        return "none";
    }
    return std::to_string(value);
}

// Run after a command and at the very end of the program, so the report shows what a command
// stored and what the add-in left behind.
void ReportSettings() {
    Report("registry: " EOLWISE_MODE_VALUE " %s", RegistryValue(EOLWISE_MODE_VALUE).c_str());
    Report("registry: " EOLWISE_EDITORCONFIG_VALUE " %s",
           RegistryValue(EOLWISE_EDITORCONFIG_VALUE).c_str());
}

void StoreSetting(const char* name, DWORD value) {
    HKEY key = nullptr;
    // Creates the key if it is not there yet, so a setting can be stored before the add-in has
    // ever run for this user.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, EOLWISE_ADD_IN_KEY, 0, nullptr, 0, KEY_SET_VALUE,
                        nullptr, &key, nullptr) == ERROR_SUCCESS) {
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof(value));
        RegCloseKey(key);
    }
    Report("registry: %s set to %lu", name, static_cast<unsigned long>(value));
}

// What a file holds, as the report shows it before and after a save.
std::string Summary(const std::wstring& path) {
    std::ifstream file(path.c_str(), std::ios::binary);
    if (!file) {
        return "missing";
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                  std::istreambuf_iterator<char>()};
    std::size_t crlf = 0;
    std::size_t lf = 0;
    std::size_t cr = 0;
    std::size_t nul = 0;
    std::size_t blankEnds = 0; // lines that end in a space or a tab, the last one included
    const auto isBlank = [&bytes](std::size_t at) { return bytes[at] == ' ' || bytes[at] == '\t'; };
    const auto isBreak = [&bytes](std::size_t at) {
        return bytes[at] == '\r' || bytes[at] == '\n';
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0 && isBreak(i) && isBlank(i - 1)) {
            ++blankEnds;
        }
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            ++crlf;
            ++i;
        } else if (bytes[i] == '\n') {
            ++lf;
        } else if (bytes[i] == '\r') {
            ++cr;
        } else if (bytes[i] == '\0') {
            ++nul;
        }
    }
    if (!bytes.empty() && isBlank(bytes.size() - 1)) {
        ++blankEnds;
    }
    const bool endsWithBreak = !bytes.empty() && isBreak(bytes.size() - 1);
    char text[200];
    std::snprintf(text, sizeof(text),
                  "%zu bytes, %zu CR LF, %zu LF, %zu CR, %zu NUL, %zu ending in blanks, %s",
                  bytes.size(), crlf, lf, cr, nul, blankEnds,
                  bytes.empty()   ? "empty"
                  : endsWithBreak ? "a final line break"
                                  : "no final line break");
    return text;
}

// Calls fire on every sink advised for the Events interface and reports each result. Events has to
// be named by the caller, as it cannot be deduced from the arguments; Fire is deduced from the
// lambda. With no sink advised, nothing is called or reported.
template <typename Events, typename Fire>
void FireEach(devhost::HostConnectionPoint& point, const char* name, Fire fire) {
    for (const ComPtr<Events>& sink : point.Sinks<Events>()) {
        Report("event: %s -> %s", name, devhost::HResultText(fire(sink.Get())).c_str());
    }
}

// Plays the moment after the host has written a file: nothing is written here, so a difference
// between the two summaries comes from what happened during the event. A null document still fires
// the event, with a null argument, and leaves out the summaries.
void Save(HostApplication& application, HostDocument* document) {
    const std::string path =
        document != nullptr ? devhost::Narrow(document->path().c_str()) : std::string();
    // Has to be taken before the event, since a sink may rewrite the file while it handles
    // DocumentSave.
    const std::string before = document != nullptr ? Summary(document->path()) : "";
    FireEach<eolwise::IApplicationEvents>(
        application.events(), "DocumentSave",
        [document](eolwise::IApplicationEvents* sink) { return sink->DocumentSave(document); });
    if (document != nullptr) {
        Report("save: %s before %s; after %s", devhost::Quote(path).c_str(), before.c_str(),
               Summary(document->path()).c_str());
    }
}

void Open(HostApplication& application, HostDocument* document) {
    FireEach<eolwise::IApplicationEvents>(
        application.events(), "DocumentOpen",
        [document](eolwise::IApplicationEvents* sink) { return sink->DocumentOpen(document); });
}

// What the add-in left of each document's sizes.
void ReportDocuments(const HostApplication& application) {
    for (const auto& document : application.documents()) {
        const std::string path = devhost::Quote(devhost::Narrow(document->path().c_str()));
        if (document->kind() == HostDocument::Kind::Binary) {
            Report("document: %s binary", path.c_str());
        } else {
            Report("document: %s tab size %ld, indent size %ld", path.c_str(), document->tabSize(),
                   document->indentSize());
        }
    }
}

// Fires the events that Save does not, to see how the sinks answer them. The document is made for
// this call alone and is not among those that the actions share.
void FireOtherEvents(HostApplication& application) {
    using eolwise::IApplicationEvents;
    auto& events = application.events();
    const ComPtr<HostDocument> document = framework::NewObject<HostDocument>(L"C:\\unsaved.txt");
    // A borrowed pointer, valid for all the lambdas below because document holds its reference
    // until the function returns.
    IDispatch* const item = document.Get();
    FireEach<IApplicationEvents>(events, "BeforeBuildStart",
                                 [](IApplicationEvents* s) { return s->BeforeBuildStart(); });
    FireEach<IApplicationEvents>(events, "BuildFinish",
                                 [](IApplicationEvents* s) { return s->BuildFinish(1, 2); });
    FireEach<IApplicationEvents>(events, "BeforeApplicationShutDown", [](IApplicationEvents* s) {
        return s->BeforeApplicationShutDown();
    });
    FireEach<IApplicationEvents>(events, "DocumentOpen",
                                 [item](IApplicationEvents* s) { return s->DocumentOpen(item); });
    FireEach<IApplicationEvents>(events, "BeforeDocumentClosing", [item](IApplicationEvents* s) {
        return s->BeforeDocumentClosing(item);
    });
    FireEach<IApplicationEvents>(events, "NewDocument",
                                 [item](IApplicationEvents* s) { return s->NewDocument(item); });
    FireEach<IApplicationEvents>(events, "WindowActivate",
                                 [item](IApplicationEvents* s) { return s->WindowActivate(item); });
    FireEach<IApplicationEvents>(events, "WindowDeactivate", [item](IApplicationEvents* s) {
        return s->WindowDeactivate(item);
    });
    FireEach<IApplicationEvents>(events, "WorkspaceOpen",
                                 [](IApplicationEvents* s) { return s->WorkspaceOpen(); });
    FireEach<IApplicationEvents>(events, "WorkspaceClose",
                                 [](IApplicationEvents* s) { return s->WorkspaceClose(); });
    FireEach<IApplicationEvents>(events, "NewWorkspace",
                                 [](IApplicationEvents* s) { return s->NewWorkspace(); });
    // This event goes through the debugger's own connection point, so it reaches a sink only if
    // the add-in advised there as well.
    FireEach<eolwise::IDebuggerEvents>(
        application.debugger().events(), "BreakpointHit",
        [item](eolwise::IDebuggerEvents* s) { return s->BreakpointHit(item); });
}

// The host runs a command by the method name it was given, on the object it was given.
void RunCommand(HostApplication& application) {
    // Without an object or a method name there is nothing to look up, which is reported and is no
    // error of the run.
    IDispatch* const commands = application.commandObject();
    if (commands == nullptr || application.methodName()[0] == L'\0') {
        Report("command: no command object");
        return;
    }
    // GetIDsOfNames takes pointers to writable characters, so the name is copied into a string
    // that can supply one.
    std::wstring name = application.methodName();
    LPOLESTR names[] = {&name[0]};
    // Starts as DISPID_UNKNOWN, which is -1, so the report has a defined id to print if the lookup
    // leaves it untouched.
    DISPID member = DISPID_UNKNOWN;
    const HRESULT found = commands->GetIDsOfNames(IID_NULL, names, 1, kHostLocale, &member);
    Report("command: GetIDsOfNames(%s) -> %s, id %ld",
           devhost::Quote(devhost::Narrow(name.c_str())).c_str(),
           devhost::HResultText(found).c_str(), static_cast<long>(member));
    if (FAILED(found)) {
        return;
    }
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    // The command takes no arguments, and the three null pointers say that no result, exception
    // details or argument index are wanted.
    const HRESULT ran = commands->Invoke(member, IID_NULL, kHostLocale, DISPATCH_METHOD, &none,
                                         nullptr, nullptr, nullptr);
    Report("command: Invoke(%ld) -> %s", static_cast<long>(member),
           devhost::HResultText(ran).c_str());
    ReportSettings();
}

void Play(const Settings& settings, HostApplication& application) {
    bool activeChosen = false;
    for (const Action& action : settings.actions) {
        switch (action.kind) {
        case Action::Kind::Active:
            application.SetActiveDocument(application.Document(action.path));
            activeChosen = true;
            break;
        case Action::Kind::Open:
            Open(application, application.Document(action.path, action.document));
            break;
        case Action::Kind::Save: {
            HostDocument* const document = application.Document(action.path);
            if (!activeChosen) {
                application.SetActiveDocument(document);
            }
            Save(application, document);
            break;
        }
        case Action::Kind::SaveUnnamed:
            Save(application, nullptr);
            break;
        case Action::Kind::Events:
            FireOtherEvents(application);
            break;
        case Action::Kind::Command:
            RunCommand(application);
            break;
        }
    }
}

int Run(const Settings& settings) {
    if (settings.setMode) {
        StoreSetting(EOLWISE_MODE_VALUE, settings.mode);
    }
    if (settings.setEditorConfig) {
        StoreSetting(EOLWISE_EDITORCONFIG_VALUE, settings.editorConfig);
    }
    CLSID clsid = {};
    const HRESULT known = CLSIDFromProgID(kProgId, &clsid);
    Report("create: CLSIDFromProgID -> %s", devhost::HResultText(known).c_str());
    if (FAILED(known)) {
        return 2;
    }
    ComPtr<eolwise::IDSAddIn> addIn;
    const HRESULT created =
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, __uuidof(eolwise::IDSAddIn), &addIn);
    Report("create: CoCreateInstance(IDSAddIn) -> %s", devhost::HResultText(created).c_str());
    if (FAILED(created)) {
        return 2;
    }

    std::unique_ptr<devhost::WindowWatcher> watcher;
    if (!settings.interactive) {
        watcher.reset(new devhost::WindowWatcher(settings.dialogClick));
    }
    ComPtr<HostApplication> application = framework::NewObject<HostApplication>(settings.host);
    for (const OpenDocument& open : settings.alreadyOpen) {
        application->Document(open.path, open.kind);
    }

    VARIANT_BOOL connected = 0x5555;
    const HRESULT connection =
        addIn->OnConnection(application.Get(), settings.firstTime, settings.cookie, &connected);
    Report("connect: OnConnection(first-time %d, cookie %ld) -> %s, connected %d",
           settings.firstTime, settings.cookie, devhost::HResultText(connection).c_str(),
           connected);
    Report("connect: sinks advised: application %zu, debugger %zu",
           application->events().SinkCount(), application->debugger().events().SinkCount());

    Play(settings, *application.Get());
    ReportDocuments(*application.Get());

    const HRESULT disconnection = addIn->OnDisconnection(settings.lastTime);
    Report("disconnect: OnDisconnection(%d) -> %s", settings.lastTime,
           devhost::HResultText(disconnection).c_str());
    Report("disconnect: sinks left: application %zu, debugger %zu",
           application->events().SinkCount(), application->debugger().events().SinkCount());

    addIn.Reset();
    application->DropAll();
    application.Reset();
    watcher.reset();

    using CanUnload = HRESULT(STDAPICALLTYPE*)();
    const HMODULE module = GetModuleHandleA("EOLWISE.dll");
    const auto canUnload = module != nullptr ? reinterpret_cast<CanUnload>(reinterpret_cast<void*>(
                                                   GetProcAddress(module, "DllCanUnloadNow")))
                                             : nullptr;
    if (canUnload != nullptr) {
        Report("unload: DllCanUnloadNow -> %s", devhost::HResultText(canUnload()).c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Settings settings;
    // The command line is checked before COM or the registry is touched. The exit status is 64 for
    // bad usage and 2 if COM or the add-in cannot be started.
    if (!Parse(argc, argv, settings)) {
        Usage();
        return 64;
    }
    if (FAILED(CoInitialize(nullptr))) {
        std::fprintf(stderr, "devhost: CoInitialize failed\n");
        return 2;
    }
    // Run's COM pointers are locals of that function, so they are gone before CoUninitialize
    // closes the library.
    const int status = Run(settings);
    CoUninitialize();
    // Reading the registry needs no COM. Coming last, this also covers a run that ended early with
    // status 2.
    ReportSettings();
    return status;
}
