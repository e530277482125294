// Tab and indent sizes at an open, through the stand-in host: the registered EOLWISE.dll, a
// project's .editorconfig on disk, and the host's text documents, whose sizes the add-in sets by
// name. The host takes sizes from 1 to 64 and raises an exception for others.
#include "host_process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

constexpr long kDefault = 4;
constexpr long kLargest = 64;

struct IndentCase {
    const char* file;
    const char* indentSize; // null: not in the section
    const char* tabWidth;
    long tabPut; // 0: nothing put
    long indentPut;
    const char* why;
};

const IndentCase kCases[] = {
    {"four.c", "4", nullptr, 4, 4, "tab_width follows indent_size"},
    {"tab.c", "tab", "8", 8, 8, "tab means tab_width"},
    {"upper.c", "TAB", "6", 6, 6, "tab in any letter case"},
    {"width.c", nullptr, "3", 3, 0, "a tab width alone"},
    {"both.c", "2", "8", 8, 2, "each from its own key"},
    {"unset.c", "5", "unset", 5, 5, "tab_width unset: the tab size from indent_size"},
    {"alone.c", "tab", nullptr, 0, 0, "tab without a tab_width"},
    {"word.c", "abc", nullptr, 0, 0, "not a number"},
    {"zero.c", "0", nullptr, 0, 0, "not positive"},
    {"minus.c", "-2", nullptr, 0, 0, "not positive"},
    {"half.c", "2.5", nullptr, 0, 0, "not whole"},
    {"huge.c", "2147483648", nullptr, 0, 0, "more than a long holds"},
    {"largest.c", "2147483647", nullptr, 2147483647, 2147483647, "the host refuses both"},
    {"refused.c", "100", "8", 8, 100, "the host refuses the indent, takes the tab"},
    {"none.c", nullptr, nullptr, 0, 0, "no section"},
};

// The path as the stand-in host's report quotes it.
std::string Quoted(const std::string& path) {
    std::string quoted = "\"";
    for (const char c : path) {
        quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return quoted + "\"";
}

std::string PutLine(const char* name, long value, const std::string& path) {
    return std::string("call: ") + name + " = " + std::to_string(value) + " on " + Quoted(path) +
           " -> " + (value <= kLargest ? "S_OK" : "DISP_E_EXCEPTION");
}

std::string SizesLine(const std::string& path, long tab, long indent) {
    return "document: " + Quoted(path) + " tab size " + std::to_string(tab) + ", indent size " +
           std::to_string(indent);
}

long Kept(long put) {
    return put == 0 || put > kLargest ? kDefault : put;
}

class DocumentIndentation : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterModule(EOLWISE_DLL); }

    void SetUp() override {
        folder_ = TestFolder("eolwise_indent_");
        std::string config = "root = true\n";
        for (const IndentCase& c : kCases) {
            if (c.indentSize == nullptr && c.tabWidth == nullptr) {
                continue;
            }
            config += std::string("[") + c.file + "]\n";
            if (c.indentSize != nullptr) {
                config += std::string("indent_size = ") + c.indentSize + "\n";
            }
            if (c.tabWidth != nullptr) {
                config += std::string("tab_width = ") + c.tabWidth + "\n";
            }
        }
        WriteAll(Config(), config);
    }

    void TearDown() override {
        DeleteFileA(Config().c_str());
        RemoveDirectoryA(folder_.c_str());
    }

    std::string Config() const { return folder_ + "\\.editorconfig"; }
    std::string Path(const std::string& name) const { return folder_ + "\\" + name; }

    Output Host(const std::string& arguments) {
        Output output = RunProgram("\"" + WindowsPath(DEVHOST) + "\" " + arguments, 60000);
        EXPECT_EQ(0u, output.exitCode) << output.Text();
        EXPECT_TRUE(output.Has("unload: DllCanUnloadNow -> S_OK")) << output.Text();
        EXPECT_TRUE(output.Starting("message:").empty()) << output.Text();
        return output;
    }

    // Each case's puts, and the sizes its document was left with.
    void ExpectEveryCase(const Output& out, const std::string& label) {
        for (const IndentCase& c : kCases) {
            const std::string path = Path(c.file);
            const auto tabPuts = out.Starting("call: TabSize = ");
            const auto indentPuts = out.Starting("call: IndentSize = ");
            std::vector<std::string> puts;
            for (const auto* lines : {&tabPuts, &indentPuts}) {
                for (const std::string& line : *lines) {
                    if (line.find(" on " + Quoted(path) + " ") != std::string::npos) {
                        puts.push_back(line);
                    }
                }
            }
            std::vector<std::string> expected;
            if (c.tabPut != 0) {
                expected.push_back(PutLine("TabSize", c.tabPut, path));
            }
            if (c.indentPut != 0) {
                expected.push_back(PutLine("IndentSize", c.indentPut, path));
            }
            EXPECT_EQ(expected, puts) << label << ": " << c.file << " (" << c.why << ")\n"
                                      << out.Text();
            EXPECT_TRUE(out.Has(SizesLine(path, Kept(c.tabPut), Kept(c.indentPut))))
                << label << ": " << c.file << " (" << c.why << ")\n"
                << out.Text();
        }
    }

    std::string folder_;
};

// First, so that the suite leaves the rules on.
TEST_F(DocumentIndentation, WithTheRulesOffNoDocumentIsAsked) {
    const Output out = Host("--set-editorconfig 0 --already-open \"" + Path("both.c") +
                            "\" --open \"" + Path("tab.c") + "\"");
    EXPECT_TRUE(out.Has("event: DocumentOpen -> S_OK")) << out.Text();
    EXPECT_TRUE(out.Starting("call: Documents").empty()) << out.Text();
    EXPECT_TRUE(out.Starting("call: GetIDsOfNames").empty()) << out.Text();
    EXPECT_TRUE(out.Starting("call: FullName").empty()) << out.Text();
    EXPECT_TRUE(out.Has(SizesLine(Path("both.c"), kDefault, kDefault))) << out.Text();
    EXPECT_TRUE(out.Has(SizesLine(Path("tab.c"), kDefault, kDefault))) << out.Text();
}

TEST_F(DocumentIndentation, AnOpenedDocumentTakesItsSizesFromTheRules) {
    std::string arguments = "--set-editorconfig 1";
    for (const IndentCase& c : kCases) {
        arguments += " --open \"" + Path(c.file) + "\"";
    }
    const Output out = Host(arguments);
    ExpectEveryCase(out, "opened");
    EXPECT_EQ(std::size(kCases), out.Starting("event: DocumentOpen -> S_OK").size()) << out.Text();
}

TEST_F(DocumentIndentation, DocumentsOpenAtConnectionTakeTheirsWhenTheAddInConnects) {
    std::string arguments = "--set-editorconfig 1 --already-open-binary \"" + Path("app.rc") + "\"";
    for (const IndentCase& c : kCases) {
        arguments += " --already-open \"" + Path(c.file) + "\"";
    }
    const Output out = Host(arguments);
    ExpectEveryCase(out, "open at connection");
    EXPECT_TRUE(out.Has("call: Documents.Count -> " + std::to_string(std::size(kCases) + 1)))
        << out.Text();
    // After the sinks are live, so that no document opening meanwhile is missed.
    const std::size_t advised = out.Index("call: Advise(IApplicationEvents) -> cookie 1001");
    const std::size_t first = out.Index(PutLine("TabSize", 4, Path("four.c")));
    const std::size_t connected = out.Index("connect: OnConnection(first-time -1, cookie 42) -> "
                                            "S_OK, connected -1");
    EXPECT_LT(advised, first) << out.Text();
    EXPECT_LT(first, connected) << out.Text();
}

// A binary document has no TabSize nor IndentSize: it is not asked its name, nor touched, and
// the text document opened after it still is.
TEST_F(DocumentIndentation, ADocumentWithoutTheNamesIsLeftAlone) {
    const std::string binary = Path("both.c");
    const std::string text = Path("four.c");
    const Output out =
        Host("--set-editorconfig 1 --open-binary \"" + binary + "\" --open \"" + text + "\"");
    EXPECT_TRUE(
        out.Has("call: GetIDsOfNames(\"TabSize\") on " + Quoted(binary) + " -> DISP_E_UNKNOWNNAME"))
        << out.Text();
    EXPECT_TRUE(out.Has("call: GetIDsOfNames(\"IndentSize\") on " + Quoted(binary) +
                        " -> DISP_E_UNKNOWNNAME"))
        << out.Text();
    EXPECT_EQ(1u, out.Starting("call: FullName").size()) << "the binary document was asked\n"
                                                         << out.Text();
    EXPECT_TRUE(out.Starting("call: Invoke").empty()) << out.Text();
    EXPECT_TRUE(out.Has("document: " + Quoted(binary) + " binary")) << out.Text();
    EXPECT_TRUE(out.Has(PutLine("TabSize", 4, text))) << out.Text();
    EXPECT_TRUE(out.Has(PutLine("IndentSize", 4, text))) << out.Text();
}

} // namespace
