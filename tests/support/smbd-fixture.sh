#!/bin/bash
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
#
# LANSCRY_FIXTURE_INTERFACES, when set, names more interfaces (or
# addresses) for smbd beside lo; CMD may create them and restart smbd.
#
# CMD sees LANSCRY_FIXTURE=CONFIG, LANSCRY_USER, LANSCRY_PASSWORD and
# LANSCRY_SMBD_CTL, a command taking "stop" or "start" that stops smbd (and
# waits until it is gone) or starts it again (and waits until it answers).
#
# Exit status: CMD's, or 77 (skip) when the namespaces cannot be made
# (not root, no unshare), or 99 when smbd does not come up.

set -u

readonly fixture_user=lanscryuser
readonly fixture_password='Fixture-pass-1'
readonly server_conf=/etc/samba/lanscry-server.conf

if [[ "${LANSCRY_FIXTURE_INSIDE:-}" != 1 ]]; then
    if [[ $# -lt 2 ]]; then
        echo "usage: $0 kinds|many|refused CMD [ARG...]" >&2
        exit 2
    fi
    case "$1" in kinds | many | refused) ;; *)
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
    if [[ "$LANSCRY_FIXTURE" == refused ]]; then
        smbclient -L //127.0.0.1 -U "$fixture_user%$fixture_password" >/dev/null 2>&1 </dev/null
    else
        smbclient -N -L //127.0.0.1 >/dev/null 2>&1 </dev/null
    fi
}

smbd_start() {
    smbd -D -s "$server_conf" </dev/null
    local i
    for ((i = 0; i < 100; ++i)); do
        if smbd_ready; then
            return 0
        fi
        sleep 0.1
    done
    echo "smbd-fixture: smbd did not answer within 10 s; its log:" >&2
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

# From here on this shell is PID 1 of the new PID namespace.
config="$1"
shift
export LANSCRY_FIXTURE="$config"

cleanup() {
    smbd_stop
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

set -e
mount --make-rprivate /
# The namespace's own /proc, so that what runs inside sees only its processes.
mount -t proc proc /proc
ip link set lo up
for dir in /run/samba /var/log/samba /var/lib/samba /var/cache/samba /etc/samba; do
    mkdir -p "$dir"
    mount -t tmpfs -o mode=0755 tmpfs "$dir"
done
mkdir -p /var/lib/samba/private /var/lib/samba/shares /var/lib/samba/spool
chmod 1777 /var/lib/samba/spool

# The Samba user exists only in this mount namespace.
cp /etc/passwd /var/lib/samba/passwd
echo "$fixture_user:x:4242:4242:Lanscry fixture:/nonexistent:/usr/sbin/nologin" >>/var/lib/samba/passwd
mount --bind /var/lib/samba/passwd /etc/passwd
cp /etc/group /var/lib/samba/group
echo "$fixture_user:x:4242:" >>/var/lib/samba/group
mount --bind /var/lib/samba/group /etc/group

# The clients' configuration (libnetapi, smbclient): no broadcasts, no
# NetBIOS, quiet.
cat >/etc/samba/smb.conf <<'EOF'
[global]
   workgroup = WORKGROUP
   netbios name = LANSCRYCLIENT
   name resolve order = host
   disable netbios = yes
   log level = 0
EOF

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
esac
set +e

if ! smbd_start; then
    exit 99
fi

export LANSCRY_USER="$fixture_user"
export LANSCRY_PASSWORD="$fixture_password"
export LANSCRY_SMBD_CTL="env LANSCRY_FIXTURE_INSIDE=1 LANSCRY_FIXTURE=$config bash $0 --ctl"
"$@"
exit $?
