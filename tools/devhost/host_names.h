#pragma once

// The names by which the host calls some of its objects' members through IDispatch.

#include <oaidl.h>

#include <iterator>

namespace devhost {

struct Member {
    const wchar_t* name;
    DISPID id;
};

// GetIDsOfNames over a table, letter case not counting. The first name is the member's; any
// further ones would name its parameters, which no member here takes by name.
HRESULT FindMembers(const Member* begin, const Member* end, LPOLESTR* names, UINT count,
                    DISPID* ids);

template <std::size_t N>
HRESULT FindMembers(const Member (&table)[N], LPOLESTR* names, UINT count, DISPID* ids) {
    return FindMembers(std::begin(table), std::end(table), names, count, ids);
}

// The one argument of a property put, passed as the named DISPID_PROPERTYPUT, as a long; the
// failure is what an automation object answers.
HRESULT PutArgument(const DISPPARAMS* parameters, long* value, UINT* argumentError);

} // namespace devhost
