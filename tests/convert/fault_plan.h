#pragma once

// A fault hook for the rewrite's tests: makes chosen file operations fail, runs a test's own
// step as each one is asked about, and records them all.

#include "convert/rewrite_file.h"
#include "framework/fault_injection.h"

#include "message_box_recorder.h"
#include "rewrite_fixture.h"

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <vector>

using framework::FaultSite;

// Which file operation of one rewrite fails: the failAt-th (counted from 1, 0 for none), the
// alsoFailAt-th too, the failOccurrence-th of those at failSite, and with failPutBack every
// truncation after one of those failed, so that nothing can be put back (a put back ends by
// setting the length). Records every
// operation it was asked about.
struct FaultPlan {
    int failAt = 0;
    int alsoFailAt = 0;
    FaultSite failSite = FaultSite::Delete;
    int failOccurrence = 0;
    bool failPutBack = false;
    bool failed = false;
    // Runs at the first flush: the copy's, once it is whole, before the document is touched.
    std::function<void()> atFirstFlush;
    // Runs as each operation is asked about, before it is done.
    std::function<void(FaultSite site, int at)> onEach;
    std::vector<FaultSite> sites;
};

inline FaultPlan* g_plan = nullptr;

inline bool PlannedFault(FaultSite site) {
    FaultPlan& plan = *g_plan;
    plan.sites.push_back(site);
    if (site == FaultSite::Flush && plan.atFirstFlush) {
        plan.atFirstFlush();
        plan.atFirstFlush = nullptr;
    }
    const int at = static_cast<int>(plan.sites.size());
    if (plan.onEach) {
        plan.onEach(site, at);
    }
    const bool occurrence =
        site == plan.failSite &&
        std::count(plan.sites.begin(), plan.sites.end(), site) == plan.failOccurrence;
    const bool fails = at == plan.failAt || at == plan.alsoFailAt || occurrence ||
                       (plan.failed && plan.failPutBack && site == FaultSite::Truncate);
    plan.failed = plan.failed || fails;
    return fails;
}

class FaultScope {
public:
    explicit FaultScope(FaultPlan& plan) : previous_(framework::SetFaultHook(&PlannedFault)) {
        g_plan = &plan;
    }
    ~FaultScope() {
        framework::SetFaultHook(previous_);
        g_plan = nullptr;
    }
    FaultScope(const FaultScope&) = delete;
    FaultScope& operator=(const FaultScope&) = delete;

private:
    framework::FaultHook previous_;
};

inline const char* Name(FaultSite site) {
    static const char* const names[] = {"delete", "open",           "length", "read",     "write",
                                        "close",  "allocate",       "seek",   "truncate", "flush",
                                        "lock",   "apply security", "hold",   "record"};
    return names[static_cast<int>(site)];
}

// The place (from 1) of the first operation at site after the first one at after; 0 for none.
inline int PlaceAfter(const std::vector<FaultSite>& sites, FaultSite after, FaultSite site) {
    const auto from = std::find(sites.begin(), sites.end(), after);
    const auto at = std::find(from, sites.end(), site);
    return at == sites.end() ? 0 : static_cast<int>(at - sites.begin()) + 1;
}

inline std::string Spell(const std::vector<FaultSite>& sites) {
    std::string text;
    for (FaultSite site : sites) {
        text += std::string(text.empty() ? "" : ", ") + Name(site);
    }
    return text;
}

// The path that a message gives as the only place left of the saved content, if any.
inline std::string NamedKeeper(const std::vector<RecordedMessageBox>& boxes) {
    const std::regex keeper("Its saved content is in (.*)\\.$");
    for (const RecordedMessageBox& box : boxes) {
        std::smatch match;
        if (std::regex_search(box.text, match, keeper)) {
            return match[1];
        }
    }
    return std::string();
}

// The clean run's operations, for a plan that makes one of them fail.
inline std::vector<FaultSite> CleanRun(const std::string& path, eolwise::LineEndingMode mode,
                                       const eolwise::JournalPlace& place,
                                       std::uint32_t pieceSize = eolwise::kPieceSize) {
    FaultPlan clean;
    FaultScope faults(clean);
    Save(path.c_str(), eolwise::SaveTransform{mode}, place, pieceSize);
    return clean.sites;
}

// The document's first write: the first write after the journal's flush.
inline int DocumentWrite(const std::vector<FaultSite>& sites) {
    return PlaceAfter(sites, FaultSite::Flush, FaultSite::Write);
}
