#include "editorconfig/glob_matcher.h"

namespace eolwise::editorconfig {

bool GlobMatcher::Matches(std::string_view name, std::u32string_view relative,
                          const GlobPrefilter& prefilter) {
    if (!prefilter.AdmitsName(name, &ending_) || !tokenizer_.Tokenize(name, &tokens_, &prefilter)) {
        return false;
    }
    compiler_.Compile(tokens_, &automaton_);
    return run_.Matches(automaton_, relative);
}

GlobAutomaton CompileGlob(std::string_view name) {
    GlobTokenizer tokenizer;
    GlobTokens tokens;
    tokenizer.Tokenize(name, &tokens);
    GlobAutomaton automaton;
    GlobCompiler().Compile(tokens, &automaton);
    return automaton;
}

} // namespace eolwise::editorconfig
