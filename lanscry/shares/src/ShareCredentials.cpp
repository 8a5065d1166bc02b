// SPDX-License-Identifier: GPL-3.0-or-later
#include "shares/ShareCredentials.h"

#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

ShareCredentials ChooseShareCredentials(const char* ccacheName, unsigned uid,
                                        const PathProbe& probe)
{
    if (!ccacheName || !*ccacheName) {
        const std::string defaultCache = "/tmp/krb5cc_" + std::to_string(uid);
        return probe(defaultCache, false) ? ShareCredentials::KerberosCcache
                                          : ShareCredentials::Anonymous;
    }
    const std::string_view name(ccacheName);
    const std::size_t colon = name.find(':');
    // A name without a type prefix, or whose "prefix" contains a slash, is a
    // file path.
    if (colon == std::string_view::npos ||
        name.substr(0, colon).find('/') != std::string_view::npos)
        return probe(std::string(name), false) ? ShareCredentials::KerberosCcache
                                               : ShareCredentials::Anonymous;
    const std::string_view type = name.substr(0, colon);
    const std::string_view rest = name.substr(colon + 1);
    bool present = false;
    if (type == "FILE" || type == "WRFILE")
        present = !rest.empty() && probe(std::string(rest), false);
    else if (type == "DIR")
        present = !rest.empty() && (rest[0] == ':' ? probe(std::string(rest.substr(1)), false)
                                                   : probe(std::string(rest), true));
    else if (type == "MEMORY" || type == "MSLSA")
        present = false;
    else
        present = !rest.empty();
    return present ? ShareCredentials::KerberosCcache : ShareCredentials::Anonymous;
}

ShareCredentials CurrentShareCredentials()
{
    const PathProbe probe = [](const std::string& path, bool isDirectory) {
        struct stat st {};
        if (path.empty() || stat(path.c_str(), &st) != 0)
            return false;
        return isDirectory ? S_ISDIR(st.st_mode) : (S_ISREG(st.st_mode) && st.st_size > 0);
    };
    return ChooseShareCredentials(std::getenv("KRB5CCNAME"), (unsigned)getuid(), probe);
}

const char* ShareCredentialsText(ShareCredentials credentials)
{
    switch (credentials) {
    case ShareCredentials::KerberosCcache: return "Kerberos credential cache";
    case ShareCredentials::Password: return "user name and password";
    case ShareCredentials::Anonymous: break;
    }
    return "anonymous";
}
