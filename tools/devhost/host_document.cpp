/*
 * Reports two calls around the fake document's own answers; FullName logs the stored path, not the
 * returned string, whatever the result.
 */
#include "host_document.h"

#include "host_log.h"

namespace devhost {

HRESULT HostDocument::Reserved7() {
    Report("call: document slot 7 (not offered)");
    return FakeDocument::Reserved7();
}

HRESULT HostDocument::get_FullName(BSTR* fullName) {
    const HRESULT hr = FakeDocument::get_FullName(fullName);
    Report("call: FullName -> %s", Quote(Narrow(path().c_str())).c_str());
    return hr;
}

} // namespace devhost
