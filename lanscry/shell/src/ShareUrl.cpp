// SPDX-License-Identifier: GPL-3.0-or-later
#include "lanscry/ShareUrl.h"

QUrl ShareUrl(const QString& host, const QString& share)
{
    QUrl url;
    url.setScheme(QStringLiteral("smb"));
    url.setHost(host, QUrl::DecodedMode);
    url.setPath(QStringLiteral("/") + share, QUrl::DecodedMode);
    return url;
}
