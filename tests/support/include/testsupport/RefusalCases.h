// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every way a listing ends, with no record and with records, and whether
// the machine refused the caller (WasRefused's rule): no record, and access
// denied, a refused logon, a login required or NTLM refused. Every place
// that decides "refused" (WasRefused, the credential plan's outcome,
// lanscry-list's exit status) is tested against this one table.
// Needs lanscry_shares.

#include "shares/ShareCause.h"

#include <cstddef>
#include <string>
#include <vector>

struct RefusalCase {
    ShareCause cause;
    std::size_t records;
    bool refused;

    std::string Name() const
    {
        return "cause " + std::to_string(int(cause)) + ", " + std::to_string(records) + " records";
    }
};

inline std::vector<RefusalCase> RefusalCases()
{
    const struct {
        ShareCause cause;
        bool refusal;
    } causes[] = {
        {ShareCause::None, false},
        {ShareCause::NameNotFound, false},
        {ShareCause::ConnectionRefused, false},  // refused by no one: nothing listens
        {ShareCause::NoRoute, false},
        {ShareCause::NoAnswer, false},
        {ShareCause::ConnectionCut, false},
        {ShareCause::AccessDenied, true},
        {ShareCause::LogonFailure, true},
        {ShareCause::ClientNotStarted, false},
        {ShareCause::TooManyShares, false},
        {ShareCause::ClientFailed, false},
        {ShareCause::ClientExited, false},
        {ShareCause::Smb1Only, false},
        {ShareCause::LoginRequired, true},
        {ShareCause::NtlmRefused, true},
        {ShareCause::PortNotSupported, false},
        {ShareCause::Unknown, false},
    };
    std::vector<RefusalCase> cases;
    for (const auto& c : causes) {
        cases.push_back({c.cause, 0, c.refusal});
        cases.push_back({c.cause, 3, false});  // records came first: a partial list
    }
    return cases;
}
