// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading Lanscry's window off an X server (the Xvfb tests): screenshots of
// the root window with ImageMagick's `import`, a window's place from
// xwininfo, the share list's row images and the dark (text) pixels of an
// area.

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

namespace lanscry_screen {

// Standard output of `program`, or an empty text when it did not end in
// `timeoutMs`.
inline QString Run(const QString& program, const QStringList& args, int timeoutMs = 10000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The root window, saved at `path` (PNG by its name) and read back as RGB32;
// a null image when import failed.
inline QImage Screenshot(const QString& path)
{
    Run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path}, 20000);
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// The first visible window titled exactly `title`, waited for up to
// `timeoutMs`; an empty text when none came.
inline QString WindowNamed(const QString& title, int timeoutMs = 20000)
{
    QString id;
    [[maybe_unused]] const bool found = QTest::qWaitFor(
        [&] {
            id = Run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name",
                                                 "^" + QRegularExpression::escape(title) + "$"})
                     .split(u'\n')
                     .value(0)
                     .trimmed();
            return !id.isEmpty();
        },
        timeoutMs);
    return id;
}

// The client area of window `id` on the screen (xwininfo's absolute
// upper-left corner and size); empty when the window is gone.
inline QRect WindowOnScreen(const QString& id)
{
    const QString info = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    auto field = [&](const char* name) {
        const QRegularExpression re(QString::fromLatin1(name) + QStringLiteral(":\\s+(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                 field("Height"));
}

// Pixels of `area` darker than mid-grey: the text.
inline int DarkPixels(const QImage& shot, const QRect& area)
{
    int dark = 0;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            dark += qGray(shot.pixel(x, y)) < 128;
    return dark;
}

// Cell `index` of the 256-colour row-image strip; magenta stays see-through.
inline QImage RowImage(int index)
{
    const QImage strip(qEnvironmentVariable("QM_SOURCE_DIR") +
                       QStringLiteral("/lanscry/resources/bitmaps/129.bmp"));
    return strip.convertToFormat(QImage::Format_RGB32).copy(index * 16, 0, 16, 16);
}

// The rows (top y) where row image `cell` is drawn inside `area`: every
// pixel of it that is not magenta matches.
inline QList<int> FindRowImage(const QImage& shot, const QRect& area, const QImage& cell)
{
    QList<int> rows;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y + 16 <= inside.bottom() + 1; ++y)
        for (int x = inside.left(); x + 16 <= inside.right() + 1; ++x) {
            bool match = true;
            for (int cy = 0; match && cy < 16; ++cy)
                for (int cx = 0; match && cx < 16; ++cx) {
                    const QRgb want = cell.pixel(cx, cy) & 0xFFFFFFu;
                    if (want != 0xFF00FFu && (shot.pixel(x + cx, y + cy) & 0xFFFFFFu) != want)
                        match = false;
                }
            if (match)
                rows << y;
        }
    return rows;
}

}  // namespace lanscry_screen
