#include "platform/host/process/user_name.h"

#include <pwd.h>

#include <vector>

#include "shared/quoted_text.h"

namespace noctivor::platform::host::process {

std::string UserName(uid_t uid) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return QuotedIfUnsafe(found->pw_name);
    return "uid " + std::to_string(uid);
}

}  // namespace noctivor::platform::host::process
