#pragma once

// A sink's subscription to one of the host's connection points. A failed Advise is remembered,
// so that detaching never unadvises a cookie the host did not hand out.

#include <windows.h>
#include <unknwn.h>

namespace eolwise {

class Subscription {
public:
    // Finds the source's connection point for the events and advises the sink to it.
    void Advise(IUnknown* source, REFIID events, IUnknown* sink);
    void Unadvise(IUnknown* source, REFIID events);

    DWORD cookie() const { return cookie_; }
    bool live() const { return live_; }

private:
    DWORD cookie_ = 0;
    bool live_ = false;
};

} // namespace eolwise
