// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The narrow interface through which the share model reaches the platform's
// network management calls. The libnetapi backend implements it; tests script
// it. Status values are the platform's: 0 success, 234 more data.

#include "shares/Login.h"
#include "shares/ShareCause.h"

#include <cstdint>
#include <optional>
#include <string>

inline constexpr std::uint32_t NERR_Success = 0;
inline constexpr std::uint32_t ERROR_MORE_DATA = 234;
inline constexpr std::uint32_t kErrorInvalidLevel = 124;     // ERROR_INVALID_LEVEL
inline constexpr std::uint32_t kErrorInvalidParameter = 87;  // ERROR_INVALID_PARAMETER
inline constexpr std::uint32_t MAX_PREFERRED_LENGTH = 0xFFFFFFFFu;

// The fields of a share record that the program reads: all five at level 2,
// the name, type and remark at level 1 (currentUses 0, path null). Texts are
// NUL-terminated UTF-8, or null where the server supplied none.
struct ShareInfo2 {
    const char* netname = nullptr;
    std::uint32_t type = 0;
    const char* remark = nullptr;
    std::uint32_t currentUses = 0;
    const char* path = nullptr;
};

class ShareSource {
public:
    virtual ~ShareSource() = default;

    // One enumeration call at the selected level with MAX_PREFERRED_LENGTH. On status 0 or
    // 234, *buffer holds *entriesRead records and must be released with
    // NetApiBufferFree; *resumeHandle tells the next call where to go on.
    virtual std::uint32_t NetShareEnum(const std::u16string& server, const ShareInfo2** buffer,
                                       std::uint32_t* entriesRead, std::uint32_t* totalEntries,
                                       std::uint32_t* resumeHandle) = 0;

    // Releases a buffer that NetShareEnum returned.
    virtual void NetApiBufferFree(const ShareInfo2* buffer) = 0;

    // This machine's host name (from gethostname()), or false on failure.
    virtual bool HostName(std::string& name) = 0;

    // Why the most recent NetShareEnum call failed; asked only after a call
    // that answered neither 0 nor 234. A source that cannot tell says Unknown.
    virtual ShareFailure LastFailure() const { return {}; }
    // Every later call presents this login in place of the source's own
    // choice of credentials (an empty user and password: anonymous); nullopt
    // goes back to that choice. A source that takes no logins ignores it.
    virtual void PresentLogin(std::optional<Login>) {}
    // The information level of later calls, 2 (the default) or 1; false,
    // with the level unchanged, for a level the source cannot list.
    virtual bool SelectLevel(std::uint32_t level) { return level == 2; }
    // Later enumerations list at `address` where the server text's host
    // does not resolve (a machine found on the network, by the address it
    // was found at); empty: none. A source that cannot tell ignores it.
    virtual void SetFallbackAddress(std::string) {}
};
