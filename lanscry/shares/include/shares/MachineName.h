// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The machine a user names. The text stays as typed; the host that the
// network calls need is derived from it.

#include <cstddef>
#include <string>
#include <string_view>

// The longest host name DNS allows, in characters.
inline constexpr std::size_t kMachineHostMax = 253;

// The longest Machine text a user may type: "smb://", a user, a bracketed
// 253-character host with a port, a share and a path, with room for blanks.
inline constexpr std::size_t kMachineTextMax = 512;

// The host named by `typed`; an empty text means the local computer.
// - Blanks (spaces, tabs, line breaks, no-break spaces) around the text and
//   around the host go.
// - `\\host`, `//host` (any run of backslashes and slashes) and
//   `smb://host` (the scheme in any case) name `host`; what follows it (a
//   share, a path, a query) is ignored, and so are a port (`host:445`) and,
//   after `smb:`, a user (`user@host`); a URL's %HH escapes are decoded.
// - An IPv6 address stands bare (`fe80::1`) or in brackets (`[::1]`), which
//   go; an unbracketed text with two or more colons is an address whole.
// - A text without a prefix is the host as it stands, apart from brackets.
// - An empty or blank text, and a prefix with nothing after it, give "".
std::u16string MachineHost(std::u16string_view typed);

// The digits of the port that `typed` names after its host (`smb://host:4455/`,
// `//host:139`, `[fe80::1]:445`), or "" where it names none.
std::u16string MachinePort(std::u16string_view typed);

// The key under which two names are one machine, wherever machines are
// merged or looked up: discovery, the recent machines, the Machine field's
// list, the logins given in a run and the saved logins. Letters A-Z are
// folded to a-z, then one trailing dot and one trailing ".local" (the mDNS
// domain) are dropped, so the NetBIOS name "NAS", the DNS name "nas." and
// the mDNS host "nas.local" are one machine; ".local" alone stays. Only
// ASCII letters fold: a name's other letters match only themselves. The
// key is for comparing; it is never listed, shown or stored.
std::string MachineKey(std::string_view host);
std::u16string MachineKey(std::u16string_view host);

// Whether the machine can be listed at the port it names: none, or 445.
// The client library always connects to port 445 (then 139) and has no
// setting for another, so any other port is refused rather than dropped.
bool MachinePortUsable(std::u16string_view typed);
