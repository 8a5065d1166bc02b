// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Why an enumeration ended before the whole list was read, found from what
// the client library says about a failed call: its status, and the NT status
// that it writes to its output (its stage messages and its level-1 log).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

enum class ShareCause {
    None,               // the whole list was read
    NameNotFound,       // the machine's name does not resolve
    ConnectionRefused,  // nothing listens on the SMB port
    NoRoute,            // no route to the host or its network
    NoAnswer,           // the host did not answer in time
    ConnectionCut,      // the connection was reset or closed mid-conversation
    AccessDenied,       // connected and logged on, the listing was refused
    LogonFailure,       // the user name or password was refused
    ClientNotStarted,   // the client library did not start
    TooManyShares,      // the server kept sending records past the bound
    ClientFailed,       // the client library crashed or hung on the machine's answer
    ClientExited,       // the client library ended its process
    Smb1Only,           // the machine speaks only SMB1, which the client settings refuse
    LoginRequired,      // anonymous or guest refused: the machine encrypts every session
    NtlmRefused,        // the machine takes no NTLM logon
    PortNotSupported,   // the address names a port other than 445
    Unknown,            // a failure the output does not explain
};

struct ShareFailure {
    ShareFailure() = default;
    ShareFailure(ShareCause cause_, std::string ntStatus_ = {}, bool atConnect_ = false)
        : cause(cause_), ntStatus(std::move(ntStatus_)), atConnect(atConnect_)
    {
    }

    ShareCause cause = ShareCause::Unknown;
    std::string ntStatus;  // "NT_STATUS_..." as the library wrote it, or empty
    // The NT status came from the line that reports a connection that could
    // not be made ("Connection to HOST failed (Error NT_STATUS_...)").
    bool atConnect = false;
    // The session was set up and the listing call itself answered "access
    // denied" (status 5 with no NT status from a connection stage): the
    // level asked for is refused to this caller, not the login.
    bool refusedByCall = false;
    // What a cause without an NT status adds: the signal or time-out of a
    // crashed or hung client, the message of a client that ended its
    // process, the port that was named. Empty otherwise.
    std::string detail;
};

// The cause of a failed call from its status and the library's output during
// the call. The first NT status in `log` that names a cause decides; without
// one the status does where it is specific (5 access denied, 64 network name
// deleted: cut, 121 time-out, 1326 logon failure). NT_STATUS_UNSUCCESSFUL on
// the connection line gives NameNotFound: that is how the library reports a
// failed name lookup, and only a lookup of the caller's own can confirm it.
// NT_STATUS_ACCESS_DENIED on the "session setup failed" line is a refused
// logon, or, for an anonymous caller, a machine that requires a login. A
// failed protocol negotiation is a machine that offers only SMB1.
ShareFailure ShareFailureFromLog(std::uint32_t status, std::string_view log,
                                 bool anonymousCaller = false);

// Whether the machine answered and refused the caller: access denied, a
// refused logon, a login required, NTLM refused. The next login may do.
bool IsRefusal(ShareCause cause);

// The fixed phrase for a cause that lanscry-list puts first on its error
// line, e.g. "connection refused"; lower case, no colon.
const char* ShareCausePhrase(ShareCause cause);

// The cause in plain words, as a clause: "the machine cut the connection".
std::u16string ShareCauseText(ShareCause cause);

// Why a list read at level 1 has no users and no paths, as a sentence
// without its full stop; `because` is ShareListing::levelOneBecause.
std::u16string ShareLevelOneText(ShareCause because);
