// SPDX-License-Identifier: GPL-3.0-or-later
// The Options dialog over a settings file that is garbage, unreadable, on a
// read-only file system or a folder: the view starts from the defaults (or
// what it could read), a confirmed dialog still takes its values into the
// view, no message appears and nothing waits; the file is rewritten where it
// can be and left alone where it cannot. The process takes a private mount
// namespace and its own settings folder before Qt starts; root runs the
// cases without CAP_DAC_OVERRIDE.
#include "engine/SettingsStore.h"
#include "options/OptionsDlg.h"
#include "setscape/MainFrame.h"
#include "setscape/SetscapeView.h"

#include "testsupport/WithoutDacOverride.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

QString g_config;       // this process's XDG_CONFIG_HOME
QString g_noNamespace;  // why the read-only mount cannot be made

QString Folder()
{
    return g_config + QStringLiteral("/Quillmoor");
}
QString File()
{
    return Folder() + QStringLiteral("/Setscape.conf");
}

QByteArray Content()
{
    QFile f(File());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Writes the file with a modification time of its own, so that the store
// does not answer from what it read for an earlier case.
bool Put(const QByteArray& bytes)
{
    static qint64 generation = 0;
    QFile f(File());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    return f.setFileTime(QDateTime::fromSecsSinceEpoch(1600000000 + ++generation),
                         QFileDevice::FileModificationTime);
}

}  // namespace

class OptionsFaultTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        umount2(Folder().toLocal8Bit().constData(), MNT_DETACH);
        QDir(Folder()).removeRecursively();
        QVERIFY(QDir().mkpath(Folder()));
    }

    // Also after a failure: the temporary folder can go only once the
    // read-only mount on its settings folder has.
    void cleanup() { umount2(Folder().toLocal8Bit().constData(), MNT_DETACH); }

    void confirmedOptionsStillWork_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("startIter");  // what the view reads at start
        // One case per process (CTest runs each tag alone).
        QTest::newRow("garbage") << "garbage" << 200;
        QTest::newRow("unreadable") << "unreadable" << 200;  // no DAC override
        QTest::newRow("readonly") << "readonly" << 55;       // read-only file system
        QTest::newRow("folder") << "folder" << 200;          // a folder in the file's place
    }

    void confirmedOptionsStillWork()
    {
        QFETCH(QString, kind);
        QFETCH(int, startIter);
        const QByteArray valid("[General]\nMax%20Iterations=55\nWindow%20Size=300\n");
        if (kind == "garbage") {
            QByteArray noise(4096, '\0');
            for (int i = 0; i < noise.size(); ++i)
                noise[i] = (char)((i * 7919 + 13) & 0xFF);
            QVERIFY(Put(noise));
        } else if (kind == "unreadable") {
            QVERIFY(Put(valid));
            QVERIFY(QFile::setPermissions(File(), QFileDevice::WriteOwner));
        } else if (kind == "readonly") {
            if (!g_noNamespace.isEmpty())
                QSKIP(qPrintable(g_noNamespace));
            const QByteArray at = Folder().toLocal8Bit();
            QVERIFY(mount("tmpfs", at.constData(), "tmpfs", 0, "size=64k,mode=0755") == 0);
            QVERIFY(Put(valid));
            QVERIFY(mount(nullptr, at.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0);
        } else {
            QVERIFY(QDir().mkpath(File()));
        }
        const QByteArray before = Content();

        WithoutDacOverride dropped;
        QVERIFY2(dropped.ok() || geteuid() != 0, "cannot drop CAP_DAC_OVERRIDE");
        auto frame = std::make_unique<CMainFrame>();
        CSetscapeView& view = frame->m_wndView;
        QCOMPARE(view.m_maxIter, startIter);
        QCOMPARE(view.m_inColor, COLORREF(0x00400040));
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));

        // OK with Max Iterations 77; any other modal window is counted.
        int others = 0;
        bool ran = false;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dlg = qobject_cast<COptionsDlg*>(modal); dlg && !ran) {
                ran = true;
                dlg->SetDlgItemText(IDC_MAX_ITER, QStringLiteral("77"));
                dlg->OnOK();
            } else if (modal && !qobject_cast<COptionsDlg*>(modal)) {
                ++others;
                modal->close();
            }
        });
        poll.start();
        QElapsedTimer clock;
        clock.start();
        view.OnViewOptions();
        const qint64 ms = clock.elapsed();
        poll.stop();
        qInfo("[ measured ] %s: Options OK in %lld ms", QTest::currentDataTag(), ms);
        QVERIFY(ran);
        QCOMPARE(others, 0);
        QCOMPARE(view.m_maxIter, 77);
        QVERIFY(ms < 10000);

        if (kind == "readonly" || kind == "folder") {
            QCOMPARE(Content(), before);
        } else if (kind == "garbage") {
            // Rewritten: the six values are there to read.
            QCOMPARE(ReadSettingPattern(SettingId::MaxIter), 77u);
        }
    }
};

int main(int argc, char** argv)
{
    // Before any thread exists: the namespace is the calling thread's.
    if (unshare(CLONE_NEWNS) != 0)
        g_noNamespace = QStringLiteral("no private mount namespace: %1").arg(std::strerror(errno));
    else if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        g_noNamespace =
            QStringLiteral("cannot make the mounts private: %1").arg(std::strerror(errno));
    QTemporaryDir config;
    g_config = config.path();
    qputenv("XDG_CONFIG_HOME", g_config.toLocal8Bit());
    QApplication app(argc, argv);
    OptionsFaultTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "OptionsFaultTest.moc"
