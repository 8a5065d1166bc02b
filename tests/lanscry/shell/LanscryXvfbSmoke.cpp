// SPDX-License-Identifier: GPL-3.0-or-later
// Lanscry as a user meets it: build/bin/lanscry on an X server with a window
// manager, driven by real X input (xdotool) and checked on screenshots.
// Runs under tests/support/xvfb-session.sh.
#include "testsupport/ArrowPattern.h"
#include "testsupport/LanscryScreen.h"

#include "common/DialogFont.h"
#include "common/DialogUnits.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using lanscry_screen::FindRowImage;
using lanscry_screen::RowImage;
using lanscry_screen::Run;
using lanscry_screen::Screenshot;

QString Xdotool(const QStringList& args)
{
    return Run(QStringLiteral("xdotool"), args);
}

// A bound for anything the program shows, however loaded the machine.
constexpr int kShownMs = 30000;

// The first visible window titled exactly `title`, or an empty string.
QString WindowNamed(const QString& title)
{
    return Xdotool({"search", "--onlyvisible", "--name", '^' + title + '$'}).split(u'\n').value(0);
}

// True when process `pid` shows a popup: a visible window of its own that
// the window manager does not frame (override-redirect), as a menu is.
bool ShowsPopup(qint64 pid)
{
    const QStringList ids = Xdotool({"search", "--onlyvisible", "--pid", QString::number(pid)})
                                .split(u'\n', Qt::SkipEmptyParts);
    for (const QString& id : ids) {
        if (Run(QStringLiteral("xwininfo"), {"-id", id}).contains("Override Redirect State: yes"))
            return true;
    }
    return false;
}

// Dark pixels in `area` of `image`: text or images drawn there.
int Ink(const QImage& image, const QRect& area)
{
    int n = 0;
    const QRect box = area.intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x)
            n += qGray(image.pixel(x, y)) < 128;
    }
    return n;
}

}  // namespace

class LanscryXvfbSmoke : public QObject {
    Q_OBJECT

private slots:
    void startRefreshSortClose()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run under tests/support/xvfb-session.sh)");
        const QString program = qEnvironmentVariable("QM_BIN_DIR") + QStringLiteral("/lanscry");
        QVERIFY2(QFile::exists(program), qPrintable(program));
        const bool server = !qEnvironmentVariableIsEmpty("LANSCRY_FIXTURE");
        // Screenshots stay in the working folder for a look afterwards.
        const QString prefix =
            server ? QStringLiteral("lanscry-xvfb-server-") : QStringLiteral("lanscry-xvfb-");
        QTemporaryDir shots;
        QVERIFY(shots.isValid());

        QProcess lanscry;
        lanscry.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        lanscry.start(program, {});
        QVERIFY(lanscry.waitForStarted());

        // The dialog appears, at the size of its template.
        QString id;
        QTRY_VERIFY_WITH_TIMEOUT(!(id = WindowNamed(QStringLiteral("Lanscry"))).isEmpty(),
                                 kShownMs);
        const DialogBaseUnits units = DialogBaseUnitsOf(DialogTemplateFont());
        const DialogRect size = DialogUnitsToPixels({0, 0, 362, 151}, units);
        // Where the window manager put the frame once it has framed it:
        // the window has the input focus then.
        int x = 0, y = 0, w = 0, h = 0;
        const auto geometry = [&] {
            for (const QString& line : Xdotool({"getwindowgeometry", "--shell", id}).split(u'\n')) {
                const QStringList kv = line.split(u'=');
                if (kv.size() != 2)
                    continue;
                if (kv[0] == "X")
                    x = kv[1].toInt();
                if (kv[0] == "Y")
                    y = kv[1].toInt();
                if (kv[0] == "WIDTH")
                    w = kv[1].toInt();
                if (kv[0] == "HEIGHT")
                    h = kv[1].toInt();
            }
        };
        QTRY_VERIFY_WITH_TIMEOUT(Xdotool({"getactivewindow"}).trimmed() == id, kShownMs);
        geometry();
        // An application window: no owner it would be transient for, no maximize.
        const QString props = Run(QStringLiteral("xprop"),
                                  {"-id", id, "WM_TRANSIENT_FOR", "_NET_WM_ALLOWED_ACTIONS"});
        QVERIFY2(props.contains("WM_TRANSIENT_FOR:  not found"), qPrintable(props));
        QVERIFY2(props.contains("_NET_WM_ACTION_MINIMIZE"), qPrintable(props));
        QVERIFY2(!props.contains("MAXIMIZE"), qPrintable(props));
        QVERIFY2(!props.contains("_NET_WM_ACTION_RESIZE"), qPrintable(props));
        QCOMPARE(w, size.w);
        QCOMPARE(h, size.h);

        // The header of the list: the ascending arrow on "Share Name" only.
        // The window manager's idea of the client's top may be off by its
        // title bar, so the header is looked for from above the window.
        const DialogRect list = DialogUnitsToPixels({5, 15, 350, 100}, units);
        const QRect header(x + list.x, y - 40, list.w, list.y + 80);
        const QRect nameColumn(header.left(), header.top(), list.w / 3, header.height());
        // The first paint reaches the screen when it gets round to it.
        QImage shot;
        std::vector<ArrowHit> hits;
        QTRY_VERIFY_WITH_TIMEOUT((shot = Screenshot(shots.filePath("start.png")),
                                  hits = FindArrows(shot, header), !hits.empty()),
                                 kShownMs);
        shot.save(QDir::current().filePath(prefix + "start.png"));
        QCOMPARE(hits.size(), size_t(1));
        QVERIFY(hits[0].ascending);
        QVERIFY(nameColumn.contains(hits[0].cell));

        // F5 refreshes; the program keeps running with its arrow in place.
        // Inside the smbd fixture the field first gets the server's address,
        // and the rows of its shares appear with their images, in name order:
        // Bücher, hidden$, IPC$, lp, nocomment, odd, public.
        Xdotool({"windowactivate", "--sync", id});
        if (server) {
            Xdotool({"key", "ctrl+a"});
            Xdotool({"type", "127.0.0.1"});
        }
        Xdotool({"key", "F5"});
        // The refresh has ended when the list shows its rows, or without the
        // server its note: ink below the header.
        const QRect rowsArea(x + list.x, hits[0].cell.y() + 16, list.w / 3, list.h);
        QTRY_VERIFY_WITH_TIMEOUT((shot = Screenshot(shots.filePath("f5.png")),
                                  server ? FindRowImage(shot, rowsArea, RowImage(7)).size() == 1
                                         : Ink(shot, rowsArea) > 0),
                                 kShownMs);
        QCOMPARE(lanscry.state(), QProcess::Running);
        shot.save(QDir::current().filePath(prefix + "f5.png"));
        QCOMPARE(FindArrows(shot, header).size(), size_t(1));
        if (server) {
            // hidden$ is a plain disk share to Samba; only IPC$ is special.
            const QList<int> disks = FindRowImage(shot, rowsArea, RowImage(0));
            const QList<int> printer = FindRowImage(shot, rowsArea, RowImage(2));
            const QList<int> ipc = FindRowImage(shot, rowsArea, RowImage(7));
            QCOMPARE(disks.size(), 5);
            QCOMPARE(printer.size(), 1);
            QCOMPARE(ipc.size(), 1);
            QVERIFY(disks[1] < ipc[0] && ipc[0] < printer[0] && printer[0] < disks[2]);
        }

        // A click on "Share Type" moves the arrow there.
        const int typeX = header.left() + list.w * 45 / 100;
        const int headingY = hits[0].cell.y() + 8;
        Xdotool({"mousemove", QString::number(typeX), QString::number(headingY)});
        Xdotool({"click", "1"});
        // Sorted once the arrow has left "Share Name".
        QTRY_VERIFY_WITH_TIMEOUT((shot = Screenshot(shots.filePath("sorted.png")),
                                  hits = FindArrows(shot, header),
                                  hits.size() == 1 && !nameColumn.contains(hits[0].cell)),
                                 kShownMs);
        shot.save(QDir::current().filePath(prefix + "sorted.png"));
        QCOMPARE(hits.size(), size_t(1));
        QVERIFY(hits[0].ascending);
        const int arrowX = hits[0].cell.x() - header.left();
        QVERIFY2(arrowX > list.w / 3 && arrowX < list.w * 2 / 3,
                 qPrintable(QString::number(arrowX)));
        if (server) {
            // By type code: the five plain disks, the printer, then IPC$.
            const QList<int> disks = FindRowImage(shot, rowsArea, RowImage(0));
            const QList<int> printer = FindRowImage(shot, rowsArea, RowImage(2));
            const QList<int> ipc = FindRowImage(shot, rowsArea, RowImage(7));
            QCOMPARE(disks.size(), 5);
            QCOMPARE(printer.size(), 1);
            QCOMPARE(ipc.size(), 1);
            QVERIFY(disks[4] < printer[0] && printer[0] < ipc[0]);
        }

        // The About entry is in the dialog's context menu: a right click on
        // the dialog between Refresh and Close, then the entry's mnemonic.
        const DialogRect gap = DialogUnitsToPixels({250, 137, 1, 1}, units);
        const int dialogTop = headingY - 8 - list.y - 1;
        Xdotool({"mousemove", QString::number(x + gap.x), QString::number(dialogTop + gap.y)});
        Xdotool({"click", "3"});
        const qint64 pid = lanscry.processId();
        QTRY_VERIFY_WITH_TIMEOUT(ShowsPopup(pid), kShownMs);
        Xdotool({"key", "a"});
        QString about;
        QTRY_VERIFY_WITH_TIMEOUT(!(about = WindowNamed(QStringLiteral("About Lanscry"))).isEmpty(),
                                 kShownMs);
        QTRY_VERIFY_WITH_TIMEOUT(Xdotool({"getactivewindow"}).trimmed() == about, kShownMs);
        Screenshot(shots.filePath("about.png"))
            .save(QDir::current().filePath(prefix + "about.png"));
        Xdotool({"key", "Escape"});
        QTRY_VERIFY_WITH_TIMEOUT(WindowNamed(QStringLiteral("About Lanscry")).isEmpty(), kShownMs);
        QTRY_VERIFY_WITH_TIMEOUT(Xdotool({"getactivewindow"}).trimmed() == id, kShownMs);
        QCOMPARE(lanscry.state(), QProcess::Running);

        // Escape ends the program.
        Xdotool({"key", "Escape"});
        QVERIFY(lanscry.waitForFinished(10000));
        QCOMPARE(lanscry.exitStatus(), QProcess::NormalExit);
        QCOMPARE(lanscry.exitCode(), 0);
    }
};

QTEST_MAIN(LanscryXvfbSmoke)
#include "LanscryXvfbSmoke.moc"
