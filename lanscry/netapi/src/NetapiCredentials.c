// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetapiCredentials.h"

/* Samba's headers need the standard types and talloc first. */
/* clang-format off */
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <talloc.h>
#include <credentials.h>
#include <param.h>
/* clang-format on */

static const char* NoPassword(struct cli_credentials* credentials)
{
    (void)credentials;
    return NULL;
}

static enum credentials_use_kerberos KerberosState(enum LanscryKerberosUse use)
{
    switch (use) {
    case LANSCRY_KERBEROS_REQUIRED: return CRED_USE_KERBEROS_REQUIRED;
    case LANSCRY_KERBEROS_DESIRED: return CRED_USE_KERBEROS_DESIRED;
    case LANSCRY_KERBEROS_OFF: break;
    }
    return CRED_USE_KERBEROS_DISABLED;
}

/* A new credentials object, with *lp the global loadparm context (which
   lives as long as the process) for its configuration; null when either is
   missing. */
static struct cli_credentials* NewCredentials(struct loadparm_context** lp)
{
    *lp = loadparm_init_global(true);
    if (!*lp)
        return NULL;
    return cli_credentials_init(NULL);
}

static void SetAnonymous(struct cli_credentials* creds)
{
    cli_credentials_set_anonymous(creds);
    cli_credentials_set_kerberos_state(creds, CRED_USE_KERBEROS_DISABLED, CRED_SPECIFIED);
}

struct cli_credentials* LanscryAnonymousCredentials(void)
{
    struct cli_credentials* creds = cli_credentials_init(NULL);
    if (!creds)
        return NULL;
    SetAnonymous(creds);
    return creds;
}

struct cli_credentials* LanscryCcacheCredentials(void)
{
    struct loadparm_context* lp = NULL;
    struct cli_credentials* creds = NewCredentials(&lp);
    if (!creds)
        return NULL;
    const char* error = NULL;
    if (!cli_credentials_set_conf(creds, lp) ||
        !cli_credentials_set_kerberos_state(creds, CRED_USE_KERBEROS_REQUIRED, CRED_SPECIFIED) ||
        cli_credentials_set_ccache(creds, lp, NULL, CRED_SPECIFIED, &error) != 0 ||
        !cli_credentials_set_password_callback(creds, NoPassword)) {
        talloc_free(creds);
        return NULL;
    }
    /* set_ccache succeeds on a cache it could not read; only a cache that
       names its principal holds tickets. */
    char* principal = cli_credentials_get_principal(creds, creds);
    if (!principal) {
        talloc_free(creds);
        return NULL;
    }
    talloc_free(principal);
    return creds;
}

struct cli_credentials* LanscryLoginCredentials(const char* user, const char* domain,
                                                const char* password, enum LanscryKerberosUse use)
{
    struct loadparm_context* lp = NULL;
    struct cli_credentials* creds = NewCredentials(&lp);
    if (!creds)
        return NULL;
    if (!user)
        user = "";
    if (!password)
        password = "";
    /* The configuration gives the workstation and the default workgroup;
       what is set after it is CRED_SPECIFIED and wins. A specified password
       leaves nothing to ask for. */
    if (!cli_credentials_set_conf(creds, lp) ||
        !cli_credentials_set_username(creds, user, CRED_SPECIFIED) ||
        (domain && *domain && !cli_credentials_set_domain(creds, domain, CRED_SPECIFIED)) ||
        !cli_credentials_set_password(creds, password, CRED_SPECIFIED) ||
        !cli_credentials_set_kerberos_state(creds, KerberosState(use), CRED_SPECIFIED)) {
        talloc_free(creds);
        return NULL;
    }
    return creds;
}

void LanscryFreeCredentials(struct cli_credentials* credentials)
{
    if (credentials)
        talloc_free(credentials);
}
