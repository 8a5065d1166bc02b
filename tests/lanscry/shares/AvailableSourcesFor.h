// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which login sources a test's listing may use, in the plan's order.

#include "shares/CredentialPlan.h"

inline AvailableSources Sources(bool given, bool ccache, bool saved, bool anonymous)
{
    AvailableSources s;
    s.explicitLogin = given;
    s.kerberosCcache = ccache;
    s.savedLogin = saved;
    s.anonymous = anonymous;
    return s;
}
