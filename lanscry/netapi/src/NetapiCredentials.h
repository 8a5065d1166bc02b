// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Samba credential objects for libnetapi. Samba's credential headers are C
// and clash with netapi.h, so these live in a C file of their own.

#ifdef __cplusplus
extern "C" {
#endif

struct cli_credentials;

// How a login uses Kerberos; the values of KerberosUse.
enum LanscryKerberosUse {
    LANSCRY_KERBEROS_OFF = 0,
    LANSCRY_KERBEROS_DESIRED = 1,
    LANSCRY_KERBEROS_REQUIRED = 2
};

// Empty user, empty password, no Kerberos.
struct cli_credentials* LanscryAnonymousCredentials(void);
// The user's default Kerberos credential cache (KRB5CCNAME or the Kerberos
// library's default), Kerberos required, every password question answered
// with none; null when the cache cannot be read.
struct cli_credentials* LanscryCcacheCredentials(void);
// `user` in `domain` (null or empty: the workgroup of smb.conf) with
// `password`, specified so that nothing asks for another; the workstation
// name from smb.conf. Kerberos, where used, gets its ticket with the
// password and never from the user's credential cache. Not for the anonymous
// login (IsAnonymous, an empty user and password): the caller makes that one
// with LanscryAnonymousCredentials. Null on failure. The object keeps its own
// copy of the password, which talloc_free does not wipe: free it
// soon (a session frees it with its context).
struct cli_credentials* LanscryLoginCredentials(const char* user, const char* domain,
                                                const char* password, enum LanscryKerberosUse use);
void LanscryFreeCredentials(struct cli_credentials* credentials);

#ifdef __cplusplus
}
#endif
