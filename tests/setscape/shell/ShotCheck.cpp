// SPDX-License-Identifier: GPL-3.0-or-later
// Finds the viewer's picture in screenshots of the root window: the picture
// the engine's literal grid gives for the stored settings after a sequence of
// clicks. Takes screenshots with ImageMagick's `import` until the picture
// shows or the time runs out.
//
//   setscape_shot_check --window X Y W H --shot FILE [--timeout S] [--black] [STEP...]
//   STEP: L:x,y | R:x,y | M:x,y (a click at picture pixel x,y), I:x,y | O:x,y
//   (a wheel notch away from or toward the user there) or restart
//
// Before the steps the view is the full view with a picture. --black expects
// the black picture of no render. Prints "X Y", the picture's top left on the
// screen, and exits 0 when found; 1 otherwise.
#include "engine/Grid.h"
#include "engine/Navigation.h"
#include "engine/SettingsStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <vector>

namespace {

bool ParseStep(const QString& arg, RenderState& state)
{
    if (arg == QLatin1String("restart")) {
        RestartView(state);
        return true;
    }
    const QStringList parts = arg.mid(2).split(QLatin1Char(','));
    if (arg.size() < 5 || arg[1] != QLatin1Char(':') || parts.size() != 2)
        return false;
    bool okX = false, okY = false;
    const int x = parts[0].toInt(&okX), y = parts[1].toInt(&okY);
    if (!okX || !okY)
        return false;
    switch (arg[0].toLatin1()) {
    case 'L': ApplyClick(state, MouseButton::Left, x, y); return true;
    case 'R': ApplyClick(state, MouseButton::Right, x, y); return true;
    case 'M': ApplyClick(state, MouseButton::Middle, x, y); return true;
    case 'I': ApplyWheelNotch(state, WheelNotch::Away, x, y); return true;
    case 'O': ApplyWheelNotch(state, WheelNotch::Toward, x, y); return true;
    default: return false;
    }
}

// Number of matching pixels of `grid` at (ox, oy), stopping at the first
// difference.
long MatchAt(const QImage& shot, int ox, int oy, const std::vector<std::uint32_t>& grid, int size)
{
    long n = 0;
    for (int y = 0; y < size; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(shot.constScanLine(oy + y));
        for (int x = 0; x < size; ++x, ++n)
            if ((row[ox + x] & 0xFFFFFFu) != (grid[(size_t)y * size + x] & 0xFFFFFFu))
                return n;
    }
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int wx = 0, wy = 0, ww = 0, wh = 0;
    QString shotFile;
    double timeout = 20;
    bool black = false;
    RenderState state;
    LoadSettings(state);
    state.m_noPicture = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--window") && i + 4 < args.size()) {
            wx = args[++i].toInt();
            wy = args[++i].toInt();
            ww = args[++i].toInt();
            wh = args[++i].toInt();
        } else if (a == QLatin1String("--shot") && i + 1 < args.size()) {
            shotFile = args[++i];
        } else if (a == QLatin1String("--timeout") && i + 1 < args.size()) {
            timeout = args[++i].toDouble();
        } else if (a == QLatin1String("--black")) {
            black = true;
        } else if (!ParseStep(a, state)) {
            std::fprintf(stderr, "bad argument: %s\n", qPrintable(a));
            return 2;
        }
    }
    if (shotFile.isEmpty() || ww <= 0 || wh <= 0) {
        std::fprintf(stderr,
                     "usage: --window X Y W H --shot FILE [--timeout S] [--black] [STEP...]\n");
        return 2;
    }

    const int size = state.m_size;
    std::vector<std::uint32_t> grid((size_t)size * size, 0xFF000000u);
    if (!black) {
        const GridRequest request = GridRequestFrom(state);
        // The fast path gives the literal algorithm's pixels (the engine's
        // tests prove it on every kernel); the literal one would take seconds
        // at this test's limit.
        RenderGrid(request, WholeGrid(request, grid.data(), PixelLayout::Argb32));
    }

    QElapsedTimer clock;
    clock.start();
    long best = -1;
    for (;;) {
        if (QProcess::execute(QStringLiteral("import"),
                              {QStringLiteral("-window"), QStringLiteral("root"), shotFile}) != 0) {
            std::fprintf(stderr, "import failed\n");
            return 1;
        }
        const QImage shot = QImage(shotFile).convertToFormat(QImage::Format_RGB32);
        for (int oy = wy; oy + size <= wy + wh && oy + size <= shot.height(); ++oy)
            for (int ox = wx; ox + size <= wx + ww && ox + size <= shot.width(); ++ox) {
                const long n = MatchAt(shot, ox, oy, grid, size);
                if (n == (long)size * size) {
                    std::printf("%d %d\n", ox, oy);
                    return 0;
                }
                best = std::max(best, n);
            }
        if (clock.elapsed() > timeout * 1000) {
            std::fprintf(stderr, "picture not found in %s; best match %ld of %ld pixels\n",
                         qPrintable(shotFile), best, (long)size * size);
            return 1;
        }
        QThread::msleep(200);
    }
}
