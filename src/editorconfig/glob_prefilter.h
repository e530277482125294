#pragma once

// What refuses most of a config's sections before their globs are compiled: a glob that can't
// match the path by what it plainly names. It never refuses a glob that matches, so matching
// gives the same answers with it or without it, only sooner.

#include "editorconfig/glob_tokens.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace eolwise::editorconfig {

class GlobPrefilter {
public:
    // relative: the file's path below the config file's folder, as code points with '/'
    // between names; it must outlive the prefilter.
    explicit GlobPrefilter(std::u32string_view relative);

    // Before the section's name is read into tokens: the plain characters that end it must end
    // the path. ending is where they are put, in the memory it had.
    bool AdmitsName(std::string_view name, std::u32string* ending) const;

    // As the tokenizer reads them: a character that the glob names outside alternatives is
    // taken by every match, and must be in the path. Within them, it is one choice of others.
    bool Admits(const GlobToken& token, bool withinAlternatives) const {
        const char32_t c = token.character;
        return token.kind != GlobTokenKind::Character || withinAlternatives || c >= 128 ||
               ((ascii_[c / 32] >> (c % 32)) & 1) != 0;
    }

private:
    std::u32string_view relative_;
    // The path's ASCII characters, one bit each.
    std::uint32_t ascii_[4] = {};
};

} // namespace eolwise::editorconfig
