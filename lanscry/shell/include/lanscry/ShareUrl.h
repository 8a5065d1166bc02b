// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The smb: address of a share, as a file manager opens it.

#include <QString>
#include <QUrl>

// smb://HOST/SHARE. QUrl brackets an IPv6 host and lower-cases and
// IDNA-encodes a name; the share name is taken literally, so a '%', '#' or
// '?' in it is percent-encoded with blanks and non-ASCII letters. Invalid
// when the host is not a valid URL host.
QUrl ShareUrl(const QString& host, const QString& share);
