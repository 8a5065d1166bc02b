// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetapiLoginCredentials.h"

/* Samba's headers need the standard types and talloc first. */
/* clang-format off */
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <talloc.h>
#include <credentials.h>
#include <param.h>
/* clang-format on */

static enum credentials_use_kerberos KerberosState(enum LanscryKerberosUse use)
{
    switch (use) {
    case LANSCRY_KERBEROS_REQUIRED: return CRED_USE_KERBEROS_REQUIRED;
    case LANSCRY_KERBEROS_DESIRED: return CRED_USE_KERBEROS_DESIRED;
    case LANSCRY_KERBEROS_OFF: break;
    }
    return CRED_USE_KERBEROS_DISABLED;
}

struct cli_credentials* LanscryLoginCredentials(const char* user, const char* domain,
                                                const char* password, enum LanscryKerberosUse use)
{
    /* The global loadparm context lives as long as the process. */
    struct loadparm_context* lp = loadparm_init_global(true);
    if (!lp)
        return NULL;
    struct cli_credentials* creds = cli_credentials_init(NULL);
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
