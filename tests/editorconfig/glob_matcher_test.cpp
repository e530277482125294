// Section globs against paths below the config's folder, in a table whose answers are the
// EditorConfig rules' own (the differential test puts the same matcher beside the C core), and
// inputs made to exhaust the matcher.

#include "editorconfig/code_points.h"
#include "editorconfig/glob_matcher.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

using namespace eolwise::editorconfig;

namespace {

const struct {
    const char* glob;
    const char* path;
    bool matches;
} kCases[] = {
    // Stars and '?' stay within a name; a glob without '/' matches at any depth, one with it
    // from the config's folder, and one ending in '/' names a folder: nothing.
    {"*", "a.c", true},
    {"*", "sub/a.c", true},
    {"*.c", "a.c", true},
    {"*.c", "a.h", false},
    {"*.c", "sub/a.c", true},
    {"*.c", ".c", true},
    {"*.C", "a.c", false},
    {"a*", "sub/ab", true},
    {"a*", "ab/c", false},
    {"sub/*.c", "sub/a.c", true},
    {"sub/*.c", "sub/deep/a.c", false},
    {"sub/*.c", "x/sub/a.c", false},
    {"/a.c", "a.c", true},
    {"/a.c", "sub/a.c", false},
    {"sub/", "sub/x", false},
    {"?.c", "a.c", true},
    {"?.c", "ab.c", false},
    {"a?b", "a/b", false},
    {"?.c", "\xC3\xA9.c", true},
    {"\xC3\xA9*", "\xC3\xA9x", true},
    // "**" crosses '/'; as a whole name it also matches no folder at all.
    {"**.c", "a/b/c.c", true},
    {"sub/**", "sub/a/b", true},
    {"sub/**", "sub", false},
    {"a/**/z.c", "a/z.c", true},
    {"a/**/z.c", "a/b/c/z.c", true},
    {"a/**/z.c", "a/bz.c", false},
    {"d/**/z.c", "d/z.c", true},
    {"**/z.c", "z.c", true},
    {"/**/z.c", "a/z.c", true},
    {"a**z", "a/b/z", true},
    {"a*z", "a/b/z", false},
    // Sets, ranges in them, negation, a leading '-', an escaped ']'; a set that would hold a
    // '/', and an unclosed '[', are text.
    {"[abc].c", "b.c", true},
    {"[abc].c", "d.c", false},
    {"[!abc].c", "d.c", true},
    {"[!abc].c", "a.c", false},
    {"[a-c]x", "bx", true},
    {"[a-c]x", "dx", false},
    {"[-a]x", "-x", true},
    {"[a\\]]x", "]x", true},
    {"[a\\]]x", "\\x", false},
    {"[x/y]", "[x/y]", true},
    {"[x/y]", "x", false},
    {"[a", "[a", true},
    {"[a-c*", "[a-cd", true},
    {"[[]]", "[]", true},
    // Alternatives, empty ones, nested ones and wildcards in them; braces without a comma and
    // unpaired ones are text, as is a comma outside braces.
    {"{a,b}.c", "b.c", true},
    {"{a,b}.c", "c.c", false},
    {"{a,}b", "b", true},
    {"{a,}b", "ab", true},
    {"{,{,a}}q", "q", true},
    {"x{a,{b,c}}y", "xcy", true},
    {"{*.c,*.h}", "sub/a.h", true},
    {"{a,b}/x", "b/x", true},
    {"{a,b}/x", "c/a/x", false},
    {"[!a]{b,c}", "xc", true},
    {"x{a,b}", "b", false},
    {"{a,b}c{d,e}", "ad", false},
    {"{x}", "{x}", true},
    {"{x}", "x", false},
    {"{}", "{}", true},
    {"{a,b", "{a,b", true},
    {"{a,b", "a", false},
    {"a}", "a}", true},
    {"a,b", "a,b", true},
    // Number ranges: a whole number, written plainly, of any size; with letters, text.
    {"{3..120}", "3", true},
    {"{3..120}", "120", true},
    {"{3..120}", "121", false},
    {"{3..120}", "060", false},
    {"{3..120}", "5a", false},
    {"{0..3}", "0", true},
    {"{-5..5}", "-3", true},
    {"{-5..5}", "-6", false},
    {"{1..3}x", "2x", true},
    {"a{1..5}5", "a35", false},
    {"{a,{1..5}}", "a", true},
    {"{1..99999999999999999999}", "5", true},
    {"{a..c}", "{a..c}", true},
    {"{a..c}", "b", false},
    // A backslash makes the next character literal, and never parts names.
    {"\\*x", "*x", true},
    {"\\*x", "ax", false},
    {"{a\\,b,c}", "a,b", true},
    {"{a\\,b,c}", "a", false},
    {"deep\\\\x.c", "deep/x.c", false},
};

// Every row through the stages one matcher holds, its memory kept from row to row as it is
// from section to section, with the prefilter; and through a glob compiled alone and one run
// that serves every row, without it: the prefilter refuses no match.
TEST(GlobMatcher, MatchesEachRowAsTheRulesSay) {
    GlobMatcher matcher;
    GlobRun run;
    for (const auto& row : kCases) {
        const std::u32string path = CodePointsFromUtf8(row.path);
        EXPECT_EQ(matcher.Matches(row.glob, path, GlobPrefilter(path)), row.matches)
            << "[" << row.glob << "] against " << row.path;
        EXPECT_EQ(run.Matches(CompileGlob(row.glob), path), row.matches)
            << "[" << row.glob << "] against " << row.path << ", compiled alone";
    }
}

TEST(GlobMatcher, BracesNestedDeepAndBacktrackingTrapsAreMatchedInBoundedTime) {
    const DWORD started = GetTickCount();
    GlobRun run;
    for (const int depth : {1000, 100000}) {
        std::string open;
        std::string close;
        for (int i = 0; i < depth; ++i) {
            open += "{a,";
            close += "}";
        }
        const GlobAutomaton glob = CompileGlob(open + "x" + close);
        EXPECT_TRUE(run.Matches(glob, U"x")) << "depth " << depth;
        EXPECT_TRUE(run.Matches(glob, U"sub/a")) << "depth " << depth;
        EXPECT_FALSE(run.Matches(glob, U"b")) << "depth " << depth;
    }
    // Unclosed brackets and comma-less braces are text, found without rescanning the glob.
    const std::string brackets(100000, '[');
    EXPECT_TRUE(run.Matches(CompileGlob(brackets), std::u32string(100000, U'[')));
    const std::string braces = std::string(50000, '{') + "x" + std::string(50000, '}');
    EXPECT_TRUE(run.Matches(CompileGlob(braces), CodePointsFromUtf8(braces)));
    std::string trap;
    for (int i = 0; i < 5000; ++i) {
        trap += "*a";
    }
    const GlobAutomaton glob = CompileGlob(trap + "b");
    EXPECT_FALSE(run.Matches(glob, std::u32string(4000, U'a') + U"c"));
    EXPECT_TRUE(run.Matches(glob, std::u32string(5000, U'a') + U"b"));
    EXPECT_LT(GetTickCount() - started, 20000u) << "the hostile globs took too long";
}

} // namespace
