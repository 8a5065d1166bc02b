#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# smbd-fixture.sh CONFIG CMD [ARG...]
#
# Runs CMD next to a real smbd listening on 127.0.0.1:445, inside private
# network, mount and PID namespaces: tmpfs over Samba's state, log, cache and
# configuration folders, a private client smb.conf, a private passwd file for
# the Samba user. Nothing of the machine's own Samba set-up is read or
# changed, and when CMD ends (or fails, or the script is killed) the PID
# namespace ends with every process in it.
#
# CONFIG:
#   kinds    disk shares with paths and comments (one empty, one non-ASCII,
#            control characters), a printer, a hidden "$" share, IPC$
#   many     3,000 disk shares, share0001 to share3000
#   refused  one share; anonymous listing refused; user LANSCRY_USER with
#            password LANSCRY_PASSWORD may list
#   kerberos the "refused" share and refusal, but no NTLM password at all:
#            an MIT KDC (krb5kdc) for the realm LANSCRY_REALM on 127.0.0.1:88
#            and smbd taking Kerberos with a dedicated keytab, as the host
#            LANSCRY_SERVER_NAME (in a private /etc/hosts). LANSCRY_USER's
#            Kerberos password is LANSCRY_PASSWORD (for kinit); the principal
#            LANSCRY_OUTSIDER, in the keytab LANSCRY_OUTSIDER_KEYTAB, has no
#            account on the server. KRB5_CONFIG and KRB5_KDC_PROFILE name
#            the realm's krb5.conf and kdc.conf. /tmp is a fresh tmpfs, so
#            the default credential cache is private too (CMD cannot take
#            files from the outer /tmp, except the folders of the checkout,
#            the build and CMD's own paths when they lie under /tmp).
#   ntlmoff  one share; anonymous listing allowed; NTLM logons refused
#            ("ntlm auth = disabled"), although LANSCRY_USER has the Samba
#            password LANSCRY_PASSWORD
#   smb1     one share, anonymous listing allowed, but smbd speaks SMB1
#            (NT1) only, which the clients' default "client min protocol"
#            refuses; the private client smb.conf leaves that default alone
#   encrypt  one share; smbd requires SMB encryption
#            ("server smb encrypt = required"); LANSCRY_USER with
#            LANSCRY_PASSWORD may list
#
# LANSCRY_FIXTURE_INTERFACES, when set, names more interfaces (or
# addresses) for smbd beside lo; CMD may create them and restart smbd.
#
# CMD sees LANSCRY_FIXTURE=CONFIG, LANSCRY_USER, LANSCRY_PASSWORD and
# LANSCRY_SMBD_CTL, a command taking "stop" or "start" that stops smbd (and
# waits until it is gone) or starts it again (and waits until it answers).
#
# Exit status: CMD's, or 77 (skip) when the namespaces cannot be made
# (not root, no unshare, no KDC packages for "kerberos"), or 99 when smbd
# (or the KDC) does not come up.

set -u

readonly fixture_user=lanscryuser
readonly fixture_password='Fixture-pass-1'
readonly server_conf=/etc/samba/lanscry-server.conf
readonly kdc_dir=/var/lib/samba/kdc
readonly realm=LANSCRY.TEST
readonly server_name=fileserver.lanscry.test
readonly outsider=outsider

if [[ "${LANSCRY_FIXTURE_INSIDE:-}" != 1 ]]; then
    if [[ $# -lt 2 ]]; then
        echo "usage: $0 kinds|many|refused|kerberos|ntlmoff|smb1|encrypt CMD [ARG...]" >&2
        exit 2
    fi
    case "$1" in kinds | many | refused | kerberos | ntlmoff | smb1 | encrypt) ;; *)
        echo "$0: unknown configuration '$1'" >&2
        exit 2
        ;;
    esac
    if [[ "$(id -u)" != 0 ]]; then
        echo "SKIP: the smbd fixture needs root (smbd must listen on port 445 inside private namespaces)" >&2
        exit 77
    fi
    for tool in unshare ip smbd smbpasswd smbclient; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: the smbd fixture needs '$tool' (packages util-linux, iproute2, samba, smbclient)" >&2
            exit 77
        fi
    done
    if [[ "$1" == kerberos ]]; then
        for tool in krb5kdc kdb5_util kadmin.local kinit klist kdestroy; do
            if ! command -v "$tool" >/dev/null 2>&1; then
                echo "SKIP: the Kerberos fixture needs '$tool' (packages krb5-kdc, krb5-admin-server, krb5-user)" >&2
                exit 77
            fi
        done
    fi
    if ! unshare --net --mount --pid --fork true 2>/dev/null; then
        echo "SKIP: 'unshare --net --mount --pid --fork' does not work here (no namespaces in this container?)" >&2
        exit 77
    fi
    LANSCRY_FIXTURE_INSIDE=1 exec unshare --net --mount --pid --fork --kill-child bash "$0" "$@"
fi

# Helpers that LANSCRY_SMBD_CTL runs inside the namespaces.
smbd_pid() {
    local pid
    pid="$(cat /run/samba/smbd.pid 2>/dev/null)" || return 1
    [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null && echo "$pid"
}

smbd_ready() {
    case "$LANSCRY_FIXTURE" in
    refused | encrypt)
        smbclient -L //127.0.0.1 -U "$fixture_user%$fixture_password" >/dev/null 2>&1 </dev/null
        ;;
    smb1)
        smbclient -N -L //127.0.0.1 --option='client min protocol=NT1' >/dev/null 2>&1 </dev/null
        ;;
    kerberos)
        # Only a ticket lists; smbd answering with the refusal is ready.
        smbclient -N -L //127.0.0.1 2>&1 </dev/null | grep -q NT_STATUS_ACCESS_DENIED
        ;;
    *)
        smbclient -N -L //127.0.0.1 >/dev/null 2>&1 </dev/null
        ;;
    esac
}

smbd_start() {
    # smbd takes IPC$'s path from TMPDIR: the tests' own TMPDIR stays out.
    env -u TMPDIR smbd -D -s "$server_conf" </dev/null
    local i
    for ((i = 0; i < 300; ++i)); do
        if smbd_ready; then
            return 0
        fi
        sleep 0.1
    done
    echo "smbd-fixture: smbd did not answer within 30 s; its log:" >&2
    tail -n 30 /var/log/samba/log.smbd >&2 2>/dev/null
    return 1
}

smbd_stop() {
    local pid i
    pid="$(smbd_pid)" || return 0
    # smbd -D leads its own process group; its workers stay in it.
    kill -TERM -- "-$pid" 2>/dev/null
    for ((i = 0; i < 100; ++i)); do
        kill -0 -- "-$pid" 2>/dev/null || return 0
        sleep 0.05
    done
    kill -KILL -- "-$pid" 2>/dev/null
    for ((i = 0; i < 100; ++i)); do
        kill -0 -- "-$pid" 2>/dev/null || return 0
        sleep 0.05
    done
    return 0
}

kdc_stop() {
    local pid
    pid="$(cat "$kdc_dir/krb5kdc.pid" 2>/dev/null)" || return 0
    [[ -n "$pid" ]] && kill -TERM "$pid" 2>/dev/null
    return 0
}

# An MIT KDC for the realm, its database and configuration in kdc_dir, and
# the keytabs: smbd's service key, and the outsider's key for kinit -k.
kdc_start() {
    mkdir -p "$kdc_dir"
    cat >"$kdc_dir/krb5.conf" <<EOF
[libdefaults]
   default_realm = $realm
   dns_lookup_kdc = false
   dns_lookup_realm = false
   dns_canonicalize_hostname = false
   rdns = false
[realms]
   $realm = {
      kdc = 127.0.0.1
   }
[domain_realm]
   .lanscry.test = $realm
   lanscry.test = $realm
EOF
    cat >"$kdc_dir/kdc.conf" <<EOF
[kdcdefaults]
   kdc_listen = 88
   kdc_tcp_listen = 88
[realms]
   $realm = {
      database_name = $kdc_dir/principal
      key_stash_file = $kdc_dir/stash
      acl_file = $kdc_dir/kadm5.acl
   }
[logging]
   kdc = FILE:$kdc_dir/krb5kdc.log
EOF
    export KRB5_CONFIG="$kdc_dir/krb5.conf" KRB5_KDC_PROFILE="$kdc_dir/kdc.conf"
    # The master key only guards this throw-away database.
    kdb5_util create -s -r "$realm" -P "master-$RANDOM$RANDOM" -W >/dev/null
    kadmin.local -q "addprinc -pw $fixture_password $fixture_user" >/dev/null 2>&1
    # A standalone smbd refuses tickets that carry a PAC
    # (NT_STATUS_BAD_TOKEN_TYPE); MIT's KDC leaves it out of tickets for a
    # service marked so.
    kadmin.local -q "addprinc -randkey +no_auth_data_required cifs/$server_name" >/dev/null 2>&1
    kadmin.local -q "ktadd -k /var/lib/samba/private/smbd.keytab cifs/$server_name" >/dev/null
    kadmin.local -q "addprinc -randkey $outsider" >/dev/null 2>&1
    kadmin.local -q "ktadd -k $kdc_dir/$outsider.keytab $outsider" >/dev/null
    krb5kdc -P "$kdc_dir/krb5kdc.pid" </dev/null
    local i
    for ((i = 0; i < 300; ++i)); do
        if KRB5CCNAME="FILE:$kdc_dir/ready.ccache" kinit -k -t "$kdc_dir/$outsider.keytab" \
            "$outsider" >/dev/null 2>&1 </dev/null; then
            rm -f "$kdc_dir/ready.ccache"
            return 0
        fi
        sleep 0.1
    done
    echo "smbd-fixture: the KDC did not answer within 30 s; its log:" >&2
    tail -n 30 "$kdc_dir/krb5kdc.log" >&2 2>/dev/null
    return 1
}

if [[ "${1:-}" == --ctl ]]; then
    case "${2:-}" in
    start) smbd_start ;;
    stop) smbd_stop ;;
    *)
        echo "smbd-fixture: --ctl start|stop" >&2
        exit 2
        ;;
    esac
    exit
fi

# private_tmp CMD [ARG...]: mounts a fresh tmpfs over /tmp. The folders
# under the outer /tmp that the test needs stay reachable at their own
# paths: the checkout, the working folder (the build's, for CTest), the
# build's program folders, TMPDIR and every absolute path among CMD and
# its arguments (a clone or a build made in /tmp, say). Each is bound back
# by its topmost folder under /tmp, so a build beside its checkout
# (/tmp/x/src, /tmp/x/build) keeps both.
private_tmp() {
    local outer=/var/lib/samba/outer-tmp path top
    local -a tops=()
    for path in "$(cd "$(dirname "$0")/../.." && pwd -P)" "$(pwd -P)" \
        "${QM_BIN_DIR:-}" "${QM_TEST_BIN_DIR:-}" "${QM_SOURCE_DIR:-}" "${TMPDIR:-}" "$@"; do
        [[ "$path" == /* && -e "$path" ]] || continue
        path="$(realpath -e -- "$path")" || continue
        case "$path" in /tmp/?*) ;; *) continue ;; esac
        top="${path#/tmp/}"
        top="/tmp/${top%%/*}"
        [[ -d "$top" ]] || top="$path"
        [[ " ${tops[*]} " == *" $top "* ]] || tops+=("$top")
    done
    mkdir -p "$outer"
    mount --bind /tmp "$outer"
    mount -t tmpfs -o mode=1777 tmpfs /tmp
    for top in "${tops[@]}"; do
        if [[ -d "$outer/${top#/tmp/}" ]]; then
            mkdir -p "$top"
        else
            touch "$top"
        fi
        mount --bind "$outer/${top#/tmp/}" "$top"
    done
}

# From here on this shell is PID 1 of the new PID namespace.
config="$1"
shift
export LANSCRY_FIXTURE="$config"

cleanup() {
    smbd_stop
    kdc_stop
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

# shellcheck source=samba-namespace.sh
source "$(dirname "${BASH_SOURCE[0]}")/samba-namespace.sh"
set -e
samba_namespace_setup
mkdir -p /var/lib/samba/private /var/lib/samba/shares /var/lib/samba/spool
chmod 1777 /var/lib/samba/spool

# The Samba user exists only in this mount namespace.
cp /etc/passwd /var/lib/samba/passwd
echo "$fixture_user:x:4242:4242:Lanscry fixture:/nonexistent:/usr/sbin/nologin" >>/var/lib/samba/passwd
mount --bind /var/lib/samba/passwd /etc/passwd
cp /etc/group /var/lib/samba/group
echo "$fixture_user:x:4242:" >>/var/lib/samba/group
mount --bind /var/lib/samba/group /etc/group


cat >"$server_conf" <<EOF
[global]
   workgroup = WORKGROUP
   netbios name = LANSCRYFIXTURE
   server string = Lanscry test server
   server role = standalone server
   interfaces = lo ${LANSCRY_FIXTURE_INTERFACES:-}
   bind interfaces only = yes
   smb ports = 445
   disable netbios = yes
   log file = /var/log/samba/log.smbd
   log level = 1
   max log size = 0
   passdb backend = tdbsam
   load printers = no
   printing = bsd
   printcap name = /dev/null
   disable spoolss = yes
   map to guest = bad user
   server min protocol = SMB2_02
EOF

case "$config" in
kinds)
    mkdir -p /var/lib/samba/shares/{public,nocomment,books,hidden,odd}
    printf '%s\n' "   restrict anonymous = 0" >>"$server_conf"
    cat >>"$server_conf" <<'EOF'

[public]
   path = /var/lib/samba/shares/public
   comment = Public files
   guest ok = yes
   read only = yes

[nocomment]
   path = /var/lib/samba/shares/nocomment
   comment =
   guest ok = yes

[Bücher]
   path = /var/lib/samba/shares/books
   comment = Ünïcödé — 日本語 ✓
   guest ok = yes

[hidden$]
   path = /var/lib/samba/shares/hidden
   comment = Hidden share
   guest ok = yes

[lp]
   path = /var/lib/samba/spool
   comment = Line printer
   printable = yes
   guest ok = yes
EOF
    # A comment with a tab and a terminal escape sequence, as a hostile
    # server could send.
    printf '\n[odd]\n   path = /var/lib/samba/shares/odd\n   comment = tab\there \033[31mred\n   guest ok = yes\n' >>"$server_conf"
    ;;
many)
    mkdir -p /var/lib/samba/shares/many
    {
        echo "   restrict anonymous = 0"
        for ((i = 1; i <= 3000; ++i)); do
            printf '\n[share%04d]\n   path = /var/lib/samba/shares/many\n   comment = Share %d of 3000\n   guest ok = yes\n' "$i" "$i"
        done
    } >>"$server_conf"
    ;;
refused)
    mkdir -p /var/lib/samba/shares/private
    cat >>"$server_conf" <<EOF
   restrict anonymous = 2
   map to guest = never

[private]
   path = /var/lib/samba/shares/private
   comment = Members only
   valid users = $fixture_user
EOF
    printf '%s\n%s\n' "$fixture_password" "$fixture_password" |
        smbpasswd -c "$server_conf" -s -a "$fixture_user" >/dev/null
    ;;
kerberos)
    # The user has a Unix account but no Samba password: a ticket is the
    # only way in.
    mkdir -p /var/lib/samba/shares/private
    cat >>"$server_conf" <<EOF
   realm = $realm
   kerberos method = dedicated keytab
   dedicated keytab file = FILE:/var/lib/samba/private/smbd.keytab
   restrict anonymous = 2
   map to guest = never

[private]
   path = /var/lib/samba/shares/private
   comment = Members only
   valid users = $fixture_user
EOF
    # Kerberos names the server; the name resolves only in here. /tmp holds
    # the default credential cache, so it is a fresh tmpfs.
    cp /etc/hosts /var/lib/samba/hosts
    echo "127.0.0.1 $server_name" >>/var/lib/samba/hosts
    mount --bind /var/lib/samba/hosts /etc/hosts
    private_tmp "$@"
    ;;
ntlmoff)
    mkdir -p /var/lib/samba/shares/public
    cat >>"$server_conf" <<'EOF'
   restrict anonymous = 0
   ntlm auth = disabled

[public]
   path = /var/lib/samba/shares/public
   comment = Public files
   guest ok = yes
   read only = yes
EOF
    printf '%s\n%s\n' "$fixture_password" "$fixture_password" |
        smbpasswd -c "$server_conf" -s -a "$fixture_user" >/dev/null
    ;;
smb1)
    mkdir -p /var/lib/samba/shares/public
    # Later lines of [global] win over the minimum set above.
    cat >>"$server_conf" <<'EOF'
   restrict anonymous = 0
   server min protocol = NT1
   server max protocol = NT1

[public]
   path = /var/lib/samba/shares/public
   comment = Public files
   guest ok = yes
   read only = yes
EOF
    ;;
encrypt)
    mkdir -p /var/lib/samba/shares/private
    cat >>"$server_conf" <<EOF
   server smb encrypt = required

[private]
   path = /var/lib/samba/shares/private
   comment = Members only
   valid users = $fixture_user
EOF
    printf '%s\n%s\n' "$fixture_password" "$fixture_password" |
        smbpasswd -c "$server_conf" -s -a "$fixture_user" >/dev/null
    ;;
esac
set +e

if [[ "$config" == kerberos ]]; then
    if ! kdc_start; then
        exit 99
    fi
    export LANSCRY_REALM="$realm" LANSCRY_SERVER_NAME="$server_name"
    export LANSCRY_OUTSIDER="$outsider" LANSCRY_OUTSIDER_KEYTAB="$kdc_dir/$outsider.keytab"
fi

if ! smbd_start; then
    exit 99
fi

export LANSCRY_USER="$fixture_user"
export LANSCRY_PASSWORD="$fixture_password"
export LANSCRY_SMBD_CTL="env LANSCRY_FIXTURE_INSIDE=1 LANSCRY_FIXTURE=$config bash $0 --ctl"
"$@"
exit $?
