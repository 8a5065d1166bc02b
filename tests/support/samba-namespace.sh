# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the SMB server fixtures, inside their private network, mount
# and PID namespaces.
#
# samba_namespace_setup: mounts stay in this namespace, which gets its own
# /proc and loopback; tmpfs over Samba's state, log, cache and
# configuration folders; and the clients' configuration (libnetapi,
# smbclient) in /etc/samba/smb.conf: no broadcasts, no NetBIOS, quiet.
# Returns non-zero at the first step that fails.
samba_namespace_setup() {
    mount --make-rprivate / || return
    # The namespace's own /proc, so that what runs inside sees only its processes.
    mount -t proc proc /proc || return
    ip link set lo up || return
    local dir
    for dir in /run/samba /var/log/samba /var/lib/samba /var/cache/samba /etc/samba; do
        mkdir -p "$dir" || return
        mount -t tmpfs -o mode=0755 tmpfs "$dir" || return
    done
    cat >/etc/samba/smb.conf <<'EOF'
[global]
   workgroup = WORKGROUP
   netbios name = LANSCRYCLIENT
   name resolve order = host
   disable netbios = yes
   log level = 0
EOF
}
