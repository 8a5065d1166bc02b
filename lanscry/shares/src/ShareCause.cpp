// SPDX-License-Identifier: GPL-3.0-or-later
#include "shares/ShareCause.h"

namespace {

struct NtCause {
    std::string_view ntStatus;
    ShareCause cause;
};

// NT statuses that name a cause, whatever stage of the call reported them.
constexpr NtCause kNtCauses[] = {
    {"NT_STATUS_ACCESS_DENIED", ShareCause::AccessDenied},
    {"NT_STATUS_LOGON_FAILURE", ShareCause::LogonFailure},
    {"NT_STATUS_WRONG_PASSWORD", ShareCause::LogonFailure},
    {"NT_STATUS_NO_SUCH_USER", ShareCause::LogonFailure},
    // A Kerberos ticket the server does not take (a standalone smbd and a
    // ticket that carries a PAC).
    {"NT_STATUS_BAD_TOKEN_TYPE", ShareCause::LogonFailure},
    {"NT_STATUS_CONNECTION_REFUSED", ShareCause::ConnectionRefused},
    {"NT_STATUS_PORT_UNREACHABLE", ShareCause::ConnectionRefused},
    {"NT_STATUS_HOST_UNREACHABLE", ShareCause::NoRoute},
    {"NT_STATUS_NETWORK_UNREACHABLE", ShareCause::NoRoute},
    {"NT_STATUS_IO_TIMEOUT", ShareCause::NoAnswer},
    {"NT_STATUS_CONNECTION_RESET", ShareCause::ConnectionCut},
    {"NT_STATUS_CONNECTION_DISCONNECTED", ShareCause::ConnectionCut},
    {"NT_STATUS_CONNECTION_ABORTED", ShareCause::ConnectionCut},
    {"NT_STATUS_END_OF_FILE", ShareCause::ConnectionCut},
    {"NT_STATUS_NTLM_BLOCKED", ShareCause::NtlmRefused},
};

constexpr std::string_view kNtPrefix = "NT_STATUS_";
constexpr std::string_view kConnectLine = "Connection to ";
constexpr std::string_view kLogonLine = "session setup failed";
constexpr std::string_view kNegotiateLine = "protocol negotiation failed";

bool IsStatusChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The line of `log` that holds position `at`.
std::string_view LineAt(std::string_view log, std::size_t at)
{
    const std::size_t start = log.rfind('\n', at);
    const std::size_t begin = start == std::string_view::npos ? 0 : start + 1;
    const std::size_t end = log.find('\n', at);
    return log.substr(begin, (end == std::string_view::npos ? log.size() : end) - begin);
}

ShareCause CauseOfStatus(std::uint32_t status)
{
    switch (status) {
    case 5: return ShareCause::AccessDenied;     // ERROR_ACCESS_DENIED
    case 64: return ShareCause::ConnectionCut;   // ERROR_NETNAME_DELETED
    case 121: return ShareCause::NoAnswer;       // ERROR_SEM_TIMEOUT
    case 1326: return ShareCause::LogonFailure;  // ERROR_LOGON_FAILURE
    default: return ShareCause::Unknown;
    }
}

}  // namespace

ShareFailure ShareFailureFromLog(std::uint32_t status, std::string_view log, bool anonymousCaller)
{
    ShareFailure unexplained;
    for (std::size_t at = log.find(kNtPrefix); at != std::string_view::npos;
         at = log.find(kNtPrefix, at + 1)) {
        if (at > 0 && IsStatusChar(log[at - 1]))
            continue;
        std::size_t end = at + kNtPrefix.size();
        while (end < log.size() && IsStatusChar(log[end]))
            ++end;
        const std::string_view nt = log.substr(at, end - at);
        if (nt == "NT_STATUS_OK")
            continue;
        const std::string_view line = LineAt(log, at);
        const bool atConnect = line.find(kConnectLine) != std::string_view::npos;
        // The client settings allow SMB2 and later only (Samba's default):
        // a server that offers nothing else fails the negotiation, smbd by
        // closing the connection, others with "not supported". A reset or a
        // time-out there is the network's.
        if (line.find(kNegotiateLine) != std::string_view::npos &&
            (nt == "NT_STATUS_NOT_SUPPORTED" || nt == "NT_STATUS_CONNECTION_DISCONNECTED"))
            return {ShareCause::Smb1Only, std::string(nt), false};
        // Refused while logging on (a Kerberos ticket the server does not
        // take, say) is a refused logon, not a refused listing. An
        // anonymous session refused so is a server that takes none (one
        // that encrypts every connection refuses it at this stage).
        if (nt == "NT_STATUS_ACCESS_DENIED" && line.find(kLogonLine) != std::string_view::npos)
            return {anonymousCaller ? ShareCause::LoginRequired : ShareCause::LogonFailure,
                    std::string(nt), false};
        for (const NtCause& known : kNtCauses)
            if (known.ntStatus == nt)
                return {known.cause, std::string(nt), atConnect};
        if (atConnect && nt == "NT_STATUS_UNSUCCESSFUL")
            return {ShareCause::NameNotFound, std::string(nt), true};
        if (unexplained.ntStatus.empty())
            unexplained = {ShareCause::Unknown, std::string(nt), atConnect};
    }
    const ShareCause byStatus = CauseOfStatus(status);
    if (byStatus != ShareCause::Unknown) {
        ShareFailure failure{byStatus, unexplained.ntStatus, unexplained.atConnect};
        // No stage reported a refusal: the session and the tree connect went
        // through, and the listing call itself answered "access denied".
        failure.refusedByCall = status == 5 && unexplained.ntStatus.empty();
        return failure;
    }
    return unexplained;
}

bool IsRefusal(ShareCause cause)
{
    return cause == ShareCause::AccessDenied || cause == ShareCause::LogonFailure ||
           cause == ShareCause::LoginRequired || cause == ShareCause::NtlmRefused;
}

const char* ShareCausePhrase(ShareCause cause)
{
    switch (cause) {
    case ShareCause::None: return "complete";
    case ShareCause::NameNotFound: return "name not found";
    case ShareCause::ConnectionRefused: return "connection refused";
    case ShareCause::NoRoute: return "no route to host";
    case ShareCause::NoAnswer: return "no answer";
    case ShareCause::ConnectionCut: return "connection cut";
    case ShareCause::AccessDenied: return "access denied";
    case ShareCause::LogonFailure: return "logon failure";
    case ShareCause::ClientNotStarted: return "client library did not start";
    case ShareCause::TooManyShares: return "too many shares";
    case ShareCause::ClientFailed: return "client library failed";
    case ShareCause::ClientExited: return "client library ended";
    case ShareCause::Smb1Only: return "SMB1 only";
    case ShareCause::LoginRequired: return "login required";
    case ShareCause::NtlmRefused: return "NTLM refused";
    case ShareCause::PortNotSupported: return "port not supported";
    case ShareCause::Unknown: break;
    }
    return "listing failed";
}

std::u16string ShareCauseText(ShareCause cause)
{
    switch (cause) {
    case ShareCause::None: return u"the whole list was read";
    case ShareCause::NameNotFound: return u"the machine's name does not resolve to an address";
    case ShareCause::ConnectionRefused:
        return u"the machine refused the connection (nothing listens for SMB there)";
    case ShareCause::NoRoute: return u"there is no route to the machine";
    case ShareCause::NoAnswer: return u"the machine did not answer";
    case ShareCause::ConnectionCut: return u"the machine cut the connection";
    case ShareCause::AccessDenied: return u"the machine refused to list its shares (access denied)";
    case ShareCause::LogonFailure:
        return u"the machine refused the logon (a wrong user name or password, or a Kerberos "
               u"ticket it does not take)";
    case ShareCause::ClientNotStarted:
        return u"the Samba client library did not start (it needs /etc/samba/smb.conf, from the "
               u"package samba-common)";
    case ShareCause::TooManyShares: return u"the server sent too many shares";
    case ShareCause::ClientFailed: return u"the client library failed on this machine's answer";
    case ShareCause::ClientExited: return u"the client library stopped and ended its process";
    case ShareCause::Smb1Only:
        return u"the machine speaks only SMB1, the old protocol that the Samba client settings "
               u"refuse (\"client min protocol = NT1\" in the [global] section of "
               u"/etc/samba/smb.conf would allow it)";
    case ShareCause::LoginRequired:
        return u"the machine requires a login: it refused an anonymous session (as a machine "
               u"that encrypts every connection does)";
    case ShareCause::NtlmRefused:
        return u"the machine takes no NTLM logon (a user name and password)";
    case ShareCause::PortNotSupported:
        return u"the client library connects to port 445 only, and the address names another "
               u"port";
    case ShareCause::Unknown: break;
    }
    return u"the listing failed";
}

std::u16string ShareLevelOneText(ShareCause because)
{
    if (because == ShareCause::ClientFailed)
        return u"Users and paths are not shown: the client library failed on this machine's "
               u"full answer, so only names, types and comments were asked for";
    return u"Users and paths are not shown: on this machine they need an administrator's login";
}
