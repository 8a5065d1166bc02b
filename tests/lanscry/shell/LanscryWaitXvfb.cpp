// SPDX-License-Identifier: GPL-3.0-or-later
// build/bin/lanscry while a listing waits on a server that does not answer:
// the smbd fixture "kinds" behind tcp_fault_proxy in stall mode on
// 127.0.0.9:445, where the client library gives up after its 20-second
// time-out. The listing runs while the program's listing helper (a child
// process) lives. Meanwhile, under Xvfb with openbox:
//   - a window of this test covers the dialog and is moved away: the dialog
//     is drawn again as it was;
//   - the cursor over the dialog (XFixes) is Qt's wait cursor, the one this
//     test's own window shows for Qt::WaitCursor (the frames of it, where
//     the cursor theme animates it);
//   - keys typed into the Machine field change nothing until the listing
//     has ended; then they apply (the field's new machine is listed);
//   - a close request from the window manager (WM_DELETE_WINDOW) closes the
//     window only after the listing has ended, and the program exits
//     normally. (Qt keeps this request with the user input that the wait
//     holds back; were it handled during the wait, the dialog would have to
//     hold the close back itself.)
// Screenshots stay in the working folder for a look. Runs under
// tests/support/smbd-fixture.sh kinds tests/support/xvfb-session.sh.
#include "XProbe.h"
#include "testsupport/LanscryScreen.h"

#include "common/DialogFont.h"
#include "common/DialogUnits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <algorithm>
#include <optional>

using namespace lanscry_screen;

namespace {

constexpr QRgb kCoverColour = 0x12C0A0;

// The first child of `parent` running lanscry-enumerate, or 0.
qint64 HelperOf(qint64 parent)
{
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": the name may hold spaces, so read
        // from its closing parenthesis.
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        const qsizetype open = text.indexOf('(');
        if (close < 0 || open < 0)
            continue;
        const QList<QByteArray> rest = text.mid(close + 2).split(' ');
        if (rest.size() > 1 && rest[1].toLongLong() == parent &&
            text.mid(open + 1, close - open - 1) == "lanscry-enumera")
            return pid;
    }
    return 0;
}

bool Alive(qint64 pid)
{
    return QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

// Pixels that differ between two pictures of one size.
int Differing(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height() + b.width() * b.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += (a.pixel(x, y) & 0xFFFFFFu) != (b.pixel(x, y) & 0xFFFFFFu);
    return n;
}

int PixelsOf(const QImage& picture, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            n += (picture.pixel(x, y) & 0xFFFFFFu) == colour;
    return n;
}

// A plain window of this test, outside the window manager's care (it takes
// no focus), in one colour and with one cursor.
std::unique_ptr<QWidget> PlainWindow(const QRect& geometry, QRgb colour, Qt::CursorShape cursor)
{
    auto window = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::X11BypassWindowManagerHint |
                                                         Qt::FramelessWindowHint);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(colour));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setCursor(cursor);
    window->setGeometry(geometry);
    return window;
}

void Xdotool(const QStringList& args)
{
    Run(QStringLiteral("xdotool"), args);
}

// Moves the pointer to `at` from a point beside it: the server picks the
// cursor of the window under the pointer when the pointer moves.
void PointerAt(const QPoint& at)
{
    Xdotool({"mousemove", "--sync", QString::number(at.x() + 4), QString::number(at.y() + 4)});
    Xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
}

}  // namespace

class LanscryWaitXvfb : public QObject {
    Q_OBJECT

    XProbe m_x;
    QTemporaryDir m_work;
    QProcess m_relay;
    QProcess m_lanscry;
    QString m_id;    // the dialog's window
    QRect m_client;  // its client area on the screen
    DialogBaseUnits m_units{};
    std::vector<CursorPicture> m_waitCursor;  // Qt's frames, from this test's window
    CursorPicture m_idleCursor;               // the dialog's, where the pointer rests

    bool IsWaitCursor(const CursorPicture& cursor) const
    {
        return std::find(m_waitCursor.begin(), m_waitCursor.end(), cursor) != m_waitCursor.end();
    }

    QRect Template(int x, int y, int w, int h) const
    {
        const DialogRect r = DialogUnitsToPixels({x, y, w, h}, m_units);
        return QRect(m_client.x() + r.x, m_client.y() + r.y, r.w, r.h);
    }
    QRect ListArea() const { return Template(5, 15, 350, 100); }
    QRect MachineField() const { return Template(5, 130, 130, 14); }
    // Between Refresh and Close: the dialog itself, no control.
    QPoint RestingPoint() const { return Template(250, 137, 1, 1).topLeft(); }

    void Save(const QString& name) const
    {
        m_x.Grab(QRect(0, 0, 1920, 1280)).save(QDir::current().filePath(name));
    }

    // The rows of the smbd fixture's shares are drawn in the list.
    bool KindsRowsShown() const
    {
        const QImage shot = m_x.Grab(QRect(0, 0, 1920, 1280));
        const QRect area(ListArea().x(), ListArea().y(), ListArea().width() / 3,
                         ListArea().height());
        return FindRowImage(shot, area, RowImage(0)).size() == 5 &&
               FindRowImage(shot, area, RowImage(2)).size() == 1 &&
               FindRowImage(shot, area, RowImage(7)).size() == 1;
    }

    // Types `machine` over the Machine field's text and presses Enter (the
    // default button, Refresh); the listing's helper, or 0 when none
    // started within 10 s.
    qint64 ListMachine(const QString& machine)
    {
        Xdotool({"windowactivate", "--sync", m_id});
        Xdotool({"key", "ctrl+a"});
        Xdotool({"type", "--delay", "20", machine});
        Xdotool({"key", "Return"});
        qint64 helper = 0;
        [[maybe_unused]] const bool started =
            QTest::qWaitFor([&] { return (helper = HelperOf(m_lanscry.processId())) != 0; }, 10000);
        return helper;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") ||
            qEnvironmentVariable("LANSCRY_FIXTURE") != QLatin1String("kinds"))
            QSKIP("needs tests/support/smbd-fixture.sh kinds tests/support/xvfb-session.sh");
        QVERIFY2(m_x.Usable(), "no X display with XFIXES");
        QVERIFY(m_work.isValid());
        m_units = DialogBaseUnitsOf(DialogTemplateFont());

        // Every connection stalls before the server's first byte.
        m_relay.start(QStringLiteral(TCP_FAULT_PROXY),
                      {"127.0.0.9:445", "127.0.0.1:445", "stall", "0", "1000",
                       m_work.filePath(QStringLiteral("stats"))});
        QVERIFY(m_relay.waitForStarted());
        QByteArray relayOut;
        QElapsedTimer wait;
        wait.start();
        while (!relayOut.contains("ready") && wait.elapsed() < 10000) {
            m_relay.waitForReadyRead(200);
            relayOut += m_relay.readAllStandardOutput();
        }
        QVERIFY2(relayOut.contains("ready"), "the relay did not come up");

        // Qt's wait cursor as this test's own window shows it.
        auto probe = PlainWindow(QRect(1700, 40, 160, 160), 0xFFFFFF, Qt::WaitCursor);
        probe->show();
        QVERIFY(QTest::qWaitForWindowExposed(probe.get()));
        PointerAt(QPoint(1780, 120));
        // The server animates a themed cursor on its own: read the frames
        // until no new one has come for 1.5 s (a cycle takes about 1 s).
        QElapsedTimer frames;
        frames.start();
        qint64 lastNew = 0;
        while (frames.elapsed() < 8000 && frames.elapsed() - lastNew < 1500) {
            const CursorPicture now = m_x.Cursor();
            if (!now.argb.empty() && !IsWaitCursor(now)) {
                m_waitCursor.push_back(now);
                lastNew = frames.elapsed();
            }
        }
        std::printf("[ measured ] Qt's wait cursor: %zu frames of %dx%d\n", m_waitCursor.size(),
                    m_waitCursor.empty() ? 0 : m_waitCursor[0].width,
                    m_waitCursor.empty() ? 0 : m_waitCursor[0].height);
        QVERIFY(!m_waitCursor.empty());
        probe.reset();

        // The program: the computer's name is the fixture's server.
        m_lanscry.setProcessChannelMode(QProcess::ForwardedChannels);
        m_lanscry.start(qEnvironmentVariable("QM_BIN_DIR") + QStringLiteral("/lanscry"), {});
        QVERIFY(m_lanscry.waitForStarted());
        m_id = WindowNamed(QStringLiteral("Lanscry"), 30000);
        QVERIFY2(!m_id.isEmpty(), "no Lanscry window");
        m_client = WindowOnScreen(m_id);
        QTRY_VERIFY_WITH_TIMEOUT(KindsRowsShown(), 20000);
        PointerAt(RestingPoint());
        m_idleCursor = m_x.Cursor();
        // The check below could not fail if the two were alike.
        QVERIFY(!m_idleCursor.argb.empty());
        QVERIFY(!IsWaitCursor(m_idleCursor));
    }

    void cleanupTestCase()
    {
        for (QProcess* p : {&m_lanscry, &m_relay})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
    }

    // One wait: covered and uncovered, the cursor, keys typed meanwhile.
    void drawsAndQueuesInputWhileWaiting()
    {
        QElapsedTimer sinceEnter;
        const qint64 helper = ListMachine(QStringLiteral("127.0.0.9"));
        sinceEnter.start();
        QVERIFY2(helper, "no listing helper started for 127.0.0.9");

        // The dialog as it is drawn while the listing waits, once the typed
        // machine is drawn: three looks alike in a row.
        const QRect field = MachineField().translated(-m_client.topLeft());
        auto blankField = [&](QImage picture) {
            for (int y = field.top(); y <= field.bottom(); ++y)
                for (int x = field.left(); x <= field.right(); ++x)
                    picture.setPixel(x, y, 0);
            return picture;
        };
        // Settled: the same picture for 300 ms on end (at most 5 s).
        QImage before = blankField(m_x.Grab(m_client));
        QElapsedTimer unchanged;
        unchanged.start();
        [[maybe_unused]] const bool settled = QTest::qWaitFor(
            [&] {
                const QImage now = blankField(m_x.Grab(m_client));
                if (now != before)
                    unchanged.restart();
                before = now;
                return unchanged.elapsed() >= 300;
            },
            5000);
        const QImage fieldBefore = m_x.Grab(MachineField());
        Save(QStringLiteral("lanscry-wait-before-cover.png"));
        QVERIFY(Alive(helper));

        // Covered: the cover's colour is on the screen.
        auto cover =
            PlainWindow(m_client.adjusted(-20, -40, 20, 20), kCoverColour, Qt::ArrowCursor);
        cover->show();
        QTRY_VERIFY_WITH_TIMEOUT(PixelsOf(m_x.Grab(m_client), kCoverColour) ==
                                     m_client.width() * m_client.height(),
                                 5000);
        Save(QStringLiteral("lanscry-wait-covered.png"));

        // Moved away: the dialog is drawn again as it was, while the
        // listing still waits. The Machine field's caret may blink.
        Xdotool({"windowmove", QString::number(cover->winId()), "10", "10"});
        QElapsedTimer redraw;
        redraw.start();
        QImage after;
        int differing = -1;
        [[maybe_unused]] const bool redrawn = QTest::qWaitFor(
            [&] {
                after = m_x.Grab(m_client);
                differing = Differing(blankField(after), before);
                return differing == 0;
            },
            10000);
        const bool stillWaiting = Alive(helper);
        Save(QStringLiteral("lanscry-wait-uncovered.png"));
        std::printf("[ measured ] drawn again %lld ms after the cover moved (%d pixels apart "
                    "from before; cover colour on %d)\n",
                    static_cast<long long>(redraw.elapsed()), differing,
                    PixelsOf(after, kCoverColour));
        QCOMPARE(differing, 0);
        QCOMPARE(PixelsOf(after, kCoverColour), 0);
        QVERIFY2(stillWaiting, "the listing ended before the dialog was drawn again");
        // The Refresh button and the labels, drawn: not the cover's colour.
        QCOMPARE(PixelsOf(m_x.Grab(Template(140, 130, 45, 14)), kCoverColour), 0);

        // The wait cursor over the dialog, every frame read for half a second.
        PointerAt(RestingPoint());
        QTRY_VERIFY_WITH_TIMEOUT(IsWaitCursor(m_x.Cursor()), 5000);
        QElapsedTimer cursorLooks;
        cursorLooks.start();
        int otherCursor = 0;
        while (cursorLooks.elapsed() < 500)
            otherCursor += !IsWaitCursor(m_x.Cursor());
        QCOMPARE(otherCursor, 0);
        QVERIFY2(Alive(helper), "the listing ended before the cursor was read");

        // Keys typed now wait: the field shows the old text (but for its
        // caret) until the listing ends.
        Xdotool({"key", "ctrl+a"});
        Xdotool({"type", "--delay", "20", "localhost"});
        Xdotool({"key", "Return"});
        int looks = 0;
        int mostChanged = 0;
        QElapsedTimer wait;
        wait.start();
        // Looks at the field until the listing has ended (at most 40 s).
        [[maybe_unused]] const bool ended = QTest::qWaitFor(
            [&] {
                const QImage now = m_x.Grab(MachineField());
                if (!Alive(helper))
                    return true;
                mostChanged = std::max(mostChanged, Differing(now, fieldBefore));
                ++looks;
                return false;
            },
            40000);
        const qint64 waited = sinceEnter.elapsed();
        std::printf("[ measured ] the listing of 127.0.0.9 waited %lld ms; the field looked at "
                    "%d times meanwhile, at most %d pixels changed\n",
                    static_cast<long long>(waited), looks, mostChanged);
        QVERIFY2(!Alive(helper), "the listing did not end within 40 s");
        QVERIFY2(looks >= 3, qPrintable(QString::number(looks)));
        // A caret is one pixel wide and the field's height.
        QVERIFY2(mostChanged <= field.height(), qPrintable(QString::number(mostChanged)));
        QVERIFY2(waited > 10000, "the relay did not stall the listing");

        // Then the keys apply: localhost, the fixture's server, is listed,
        // and the cursor is the dialog's own again.
        QTRY_VERIFY_WITH_TIMEOUT(KindsRowsShown(), 20000);
        Save(QStringLiteral("lanscry-wait-keys-applied.png"));
        QVERIFY(Differing(m_x.Grab(MachineField()), fieldBefore) > 2 * field.height());
        PointerAt(RestingPoint());
        QTRY_VERIFY_WITH_TIMEOUT(m_x.Cursor() == m_idleCursor, 10000);
        QCOMPARE(m_lanscry.state(), QProcess::Running);
    }

    // A close request during another wait.
    void closesAfterTheListing()
    {
        QVERIFY(m_lanscry.state() == QProcess::Running);
        QTRY_VERIFY_WITH_TIMEOUT(!HelperOf(m_lanscry.processId()), 40000);
        const qint64 helper = ListMachine(QStringLiteral("127.0.0.9"));
        QVERIFY2(helper, "no listing helper started for 127.0.0.9");
        QVERIFY(m_x.SendDeleteWindow(m_id.toULong()));
        QElapsedTimer wait;
        wait.start();
        int looks = 0;
        std::optional<qint64> goneWhileWaiting;
        // Watches the window until the listing has ended (at most 40 s).
        [[maybe_unused]] const bool ended = QTest::qWaitFor(
            [&] {
                const bool shown = m_x.Viewable(m_id.toULong());
                if (!Alive(helper))
                    return true;
                if (!shown && !goneWhileWaiting)
                    goneWhileWaiting = wait.elapsed();
                ++looks;
                return false;
            },
            40000);
        const qint64 listingEnded = wait.elapsed();
        QVERIFY2(!goneWhileWaiting,
                 qPrintable(QStringLiteral("the window closed %1 ms after the request, while the "
                                           "listing waited")
                                .arg(goneWhileWaiting.value_or(0))));
        QVERIFY2(!Alive(helper), "the listing did not end within 40 s");
        QVERIFY(looks >= 3);
        // (It may have ended during the last look.)
        if (m_lanscry.state() != QProcess::NotRunning)
            QVERIFY(m_lanscry.waitForFinished(10000));
        std::printf("[ measured ] close request: the listing ended %lld ms after it, the program "
                    "%lld ms after it\n",
                    static_cast<long long>(listingEnded), static_cast<long long>(wait.elapsed()));
        QCOMPARE(m_lanscry.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_lanscry.exitCode(), 0);
    }
};

QTEST_MAIN(LanscryWaitXvfb)
#include "LanscryWaitXvfb.moc"
