#include "framework/process_user.h"

#include "framework/owners.h"

#include <sddl.h>

#include <vector>

namespace framework {

namespace {

struct UserRead {
    std::string sid;
    DWORD error = ERROR_SUCCESS;
};

UserRead ReadUser() {
    UserRead read;
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) {
        read.error = GetLastError();
        return read;
    }
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    UniqueLocal<char*> text;
    if (size == 0 || !GetTokenInformation(token.get(), TokenUser, user.data(), size, &size) ||
        !ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, text.put())) {
        read.error = GetLastError();
        return read;
    }
    read.sid = text.get();
    return read;
}

} // namespace

bool ReadProcessUserSid(std::string& sid, DWORD& error) {
    // The token's user stays the same while the process runs: read once, it spares every save a
    // round of calls to the system.
    static const UserRead user = ReadUser();
    if (user.sid.empty()) {
        error = user.error != ERROR_SUCCESS ? user.error : ERROR_NO_TOKEN;
        return false;
    }
    sid = user.sid;
    return true;
}

} // namespace framework
