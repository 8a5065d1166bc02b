// SPDX-License-Identifier: GPL-3.0-or-later
// Resource use over long runs in one process: 1,000 renders, 1,000 spot
// saves and loads, 1,000 BMP saves (through the view's own commands) and
// 1,000 list refreshes of Lanscry's dialog against the smbd fixture. After a
// warm-up, the open file descriptors must not be more after each run than
// before (the Samba client library closes idle connections on its own
// schedule, so fewer is possible) and the resident memory may grow by at
// most 4 MiB (not checked under
// the address sanitizer, whose quarantine holds freed memory on purpose).
// Prints the figures. Runs inside tests/support/smbd-fixture.sh kinds; the
// refresh run skips elsewhere.
#include "engine/SpotRecord.h"
#include "lanscry/LanscryDlg.h"
#include "lanscry/LanscryResources.h"
#include "lanscry/MachineEdit.h"
#include "lanscry/ShareListCtrl.h"
#include "lanscry/ShareRow.h"
#include "lanscry/ShareRows.h"
#include "netapi/NetapiShareSource.h"
#include "setscape/MainFrame.h"
#include "setscape/SetscapeView.h"
#include "testsupport/ViewerFrameFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <functional>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

namespace {

int OpenFds()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n - 1;  // the directory stream itself
}

double ResidentMiB()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return (double)resident * (double)sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// Runs `step` 20 times to warm up, then `count` times between two readings.
void ExpectFlat(const char* what, int count, const std::function<void(int)>& step)
{
    for (int i = 0; i < 20; ++i)
        step(i);
    const int fdsBefore = OpenFds();
    const double rssBefore = ResidentMiB();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i) {
        step(i);
        if (QTest::currentTestFailed())
            return;
    }
    const double seconds = (double)clock.elapsed() / 1000.0;
    const int fdsAfter = OpenFds();
    const double rssAfter = ResidentMiB();
    std::printf("[ flat ] %d %s: fds %d -> %d, RSS %.1f -> %.1f MiB (%+.1f), %.1f s\n", count, what,
                fdsBefore, fdsAfter, rssBefore, rssAfter, rssAfter - rssBefore, seconds);
    std::fflush(stdout);
    QVERIFY2(fdsAfter <= fdsBefore, what);
    if (!kAddressSanitizer)
        QVERIFY2(rssAfter - rssBefore < 4.0, what);
}

}  // namespace

class FlatnessTest : public QObject, ViewerFrameFixture {
    Q_OBJECT

private slots:
    void renders()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        view.OnViewRestart();
        const QImage first = view.m_bitmap.copy();
        ExpectFlat("renders", 1000, [&](int i) {
            if (i % 2)
                view.OnViewRefresh();
            else
                view.OnViewRestart();
        });
        QVERIFY(view.m_bitmap == first);
    }

    void spotSavesAndLoads()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        view.OnViewRestart();
        const SpotBytes saved = EncodeSpotRecord(SpotRecordFrom(view));
        m_answer = m_dir.filePath("place.spt");
        ExpectFlat("spot saves and loads", 1000, [&](int) {
            view.OnFileSaveSpot();
            view.OnFileLoadSpot();
            QCOMPARE(EncodeSpotRecord(SpotRecordFrom(view)), saved);
        });
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"place.spt"});
    }

    void bmpSaves()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        view.OnViewRestart();
        m_answer = m_dir.filePath("picture.bmp");
        const qint64 size = 54 + (qint64)view.m_size * view.m_size * (view.m_force24 ? 3 : 4);
        ExpectFlat("BMP saves", 1000, [&](int) {
            view.OnFileSaveBmp();
            QCOMPARE(QFileInfo(m_answer).size(), size);
        });
    }

    void listRefreshes()
    {
        if (qEnvironmentVariable("LANSCRY_FIXTURE") != "kinds")
            QSKIP("needs tests/support/smbd-fixture.sh kinds");
        NetapiShareSource source;
        CLanscryDlg dlg(source);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto* edit = static_cast<MachineEdit*>(dlg.GetDlgItem(IDC_MACHINE));
        edit->setText(QStringLiteral("127.0.0.1"));
        dlg.OnRefresh();
        const int shares = dlg.m_list->GetItemCount();
        QVERIFY(shares >= 5);
        ExpectFlat("list refreshes", 1000, [&](int) {
            dlg.OnRefresh();
            QCOMPARE(dlg.m_list->GetItemCount(), shares);
            QCOMPARE(ShareRows::LiveRecords(), shares);
        });
        dlg.reject();
    }
};

QTEST_MAIN(FlatnessTest)
#include "FlatnessTest.moc"
