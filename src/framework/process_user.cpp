#include "framework/process_user.h"

#include "framework/owners.h"

#include <sddl.h>

#include <vector>

namespace framework {

bool ReadProcessUserSid(std::string& sid, DWORD& error) {
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) {
        error = GetLastError();
        return false;
    }
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    UniqueLocal<char*> text;
    if (size == 0 || !GetTokenInformation(token.get(), TokenUser, user.data(), size, &size) ||
        !ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, text.put())) {
        error = GetLastError();
        return false;
    }
    sid = text.get();
    return true;
}

} // namespace framework
