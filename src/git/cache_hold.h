#pragma once

// The hold on the caches of discovery and config while one lookup reads or fills them: saves
// run on the host's thread, but nothing stops two threads from looking up at once.

namespace eolwise::git {

class CacheHold {
public:
    CacheHold();
    ~CacheHold();
    CacheHold(const CacheHold&) = delete;
    CacheHold& operator=(const CacheHold&) = delete;
};

} // namespace eolwise::git
