#!/bin/bash
# Runs COMMAND with a private smbd answering on 127.0.0.1:445, inside new
# network, mount and PID namespaces (the server and its state vanish with
# them). The server offers three guest disk shares and IPC$; COMMAND finds
# its address in LANSCRY_TEST_SERVER.
#   lanscry-smbd-session.sh COMMAND [ARGS...]
# Exit status: COMMAND's; 77 when this needs root, unshare or smbd and has not.
set -u
skip() { echo "SKIP: $*" >&2; exit 77; }
if [ "${LANSCRY_SMBD_INSIDE:-}" != 1 ]; then
  [ "$(id -u)" = 0 ] || skip "the smbd fixture needs root (smbd listens on port 445)"
  command -v smbd >/dev/null || skip "smbd is not installed (Debian package samba)"
  command -v smbclient >/dev/null || skip "smbclient is not installed"
  unshare --net --mount --pid --fork true 2>/dev/null || skip "unshare of net, mount and pid namespaces fails here"
  LANSCRY_SMBD_INSIDE=1 exec unshare --net --mount --pid --fork --mount-proc "$0" "$@"
fi

set -e
ip link set lo up
for d in /run/samba /var/log/samba /var/lib/samba /var/cache/samba /etc/samba /srv; do
  mkdir -p "$d"
  mount -t tmpfs tmpfs "$d"
done
mkdir -p /var/lib/samba/private /srv/public /srv/data
cat > /etc/samba/smb.conf <<'CONF'
[global]
  workgroup = WORKGROUP
  netbios name = LANSCRYTEST
  server role = standalone server
  map to guest = Bad User
  interfaces = lo
  bind interfaces only = yes
  disable netbios = yes
  smb ports = 445
  load printers = no
  printcap name = /dev/null
  disable spoolss = yes
  log file = /var/log/samba/log.%m
[public]
  path = /srv/public
  comment = Public files
  guest ok = yes
[Data_2]
  path = /srv/data
  comment = Data share
  guest ok = yes
[apps]
  path = /srv/data
  comment = Programs
  guest ok = yes
CONF
smbd -D
ready=0
for _ in $(seq 100); do
  if smbclient -N -L //127.0.0.1 >/dev/null 2>&1; then ready=1; break; fi
  sleep 0.1
done
if [ "$ready" != 1 ]; then
  echo "smbd did not answer:" >&2
  cat /var/log/samba/log.* >&2 2>/dev/null || true
  exit 1
fi
set +e
LANSCRY_TEST_SERVER=127.0.0.1 "$@"
