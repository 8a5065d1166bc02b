// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Samba credential objects for libnetapi. Samba's credential headers are C
// and clash with netapi.h, so these live in a C file of their own.

#ifdef __cplusplus
extern "C" {
#endif

struct cli_credentials;

// Empty user, empty password, no Kerberos.
struct cli_credentials* LanscryAnonymousCredentials(void);
// The user's default Kerberos credential cache (KRB5CCNAME or the Kerberos
// library's default), Kerberos required, every password question answered
// with none; null when the cache cannot be read.
struct cli_credentials* LanscryCcacheCredentials(void);
void LanscryFreeCredentials(struct cli_credentials* credentials);

#ifdef __cplusplus
}
#endif
