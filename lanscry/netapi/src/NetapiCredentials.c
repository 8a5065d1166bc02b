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

struct cli_credentials* LanscryAnonymousCredentials(void)
{
    struct cli_credentials* creds = cli_credentials_init(NULL);
    if (!creds)
        return NULL;
    cli_credentials_set_anonymous(creds);
    cli_credentials_set_kerberos_state(creds, CRED_USE_KERBEROS_DISABLED, CRED_SPECIFIED);
    return creds;
}

struct cli_credentials* LanscryCcacheCredentials(void)
{
    /* The global loadparm context lives as long as the process. */
    struct loadparm_context* lp = loadparm_init_global(true);
    if (!lp)
        return NULL;
    struct cli_credentials* creds = cli_credentials_init(NULL);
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

void LanscryFreeCredentials(struct cli_credentials* credentials)
{
    if (credentials)
        talloc_free(credentials);
}
