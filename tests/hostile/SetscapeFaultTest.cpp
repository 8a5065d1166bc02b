// SPDX-License-Identifier: GPL-3.0-or-later
// Setscape's file commands where the system refuses: a full file system, a
// read-only one, a file that cannot be replaced (a mount point) and, as
// root, a folder and a file that only CAP_DAC_OVERRIDE would let us write
// or read. Each failure shows the system's words, keeps the old file whole,
// leaves no stray file, and leaves the view's state and picture unchanged.
// Spots with extreme values load and draw the literal grid, with the time
// measured. The process takes a private mount namespace before Qt starts;
// where it cannot, the cases skip.
#include "engine/Grid.h"
#include "engine/SpotRecord.h"
#include "output/SpotFile.h"
#include "setscape/MainFrame.h"
#include "setscape/SetscapeView.h"

#include "testsupport/MessageBoxAnswerer.h"
#include "testsupport/ViewerFrameFixture.h"
#include "testsupport/WithoutDacOverride.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

QString g_noNamespace;  // why the mount cases cannot run; empty when they can

// What every old.spt and old.bmp holds before a save is tried. A save that fails must leave
// exactly these bytes.
const QByteArray kOld("old file, keep me");

// A file that cannot be opened gives a marker instead of an empty array, so a missing or locked
// file is not mistaken for an empty one, and a comparison with kOld fails with a readable reason.
QByteArray Content(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Replaces the whole file. A short write counts as a failure, so that no case starts from half a
// file.
bool Put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Returns an empty string on success, otherwise a message with the system's reason that the caller
// hands to QFAIL.
QString MountTmpfs(const QString& at, const char* size)
{
    QDir().mkpath(at);
    // Mode 0777 keeps the folder's own permissions out of the way: a refusal there comes from the
    // file system or the mount, not from the modes.
    const QByteArray opts = QByteArray("size=") + size + ",mode=0777";
    if (mount("tmpfs", at.toLocal8Bit().constData(), "tmpfs", 0, opts.constData()) != 0)
        return QStringLiteral("mount tmpfs at %1: %2").arg(at, std::strerror(errno));
    return {};
}

QString Strerror(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

// Compares the state fields alone; callers compare the bitmap separately.
bool SameState(const RenderState& a, const RenderState& b)
{
    // Doubles are compared by their bits. With == a NaN would differ from itself and an unchanged
    // state would look changed, while 0.0 and -0.0 would pass as equal.
    auto same = [](double x, double y) {
        return std::bit_cast<quint64>(x) == std::bit_cast<quint64>(y);
    };
    return same(a.m_scale, b.m_scale) && same(a.m_centerX, b.m_centerX) &&
           same(a.m_centerY, b.m_centerY) && same(a.m_stepR, b.m_stepR) &&
           same(a.m_stepG, b.m_stepG) && same(a.m_stepB, b.m_stepB) && a.m_inColor == b.m_inColor &&
           a.m_outColor == b.m_outColor && a.m_maxIter == b.m_maxIter && a.m_size == b.m_size &&
           a.m_noPicture == b.m_noPicture;
}

// The view's picture against the literal grid of its state.
bool PictureIsLiteralGrid(const CSetscapeView& view)
{
    const GridRequest request = GridRequestFrom(view);
    // Both factors are widened before the multiplication, so the pixel count is not computed in
    // int.
    std::vector<std::uint32_t> grid((size_t)request.size * (size_t)request.size);
    RenderGridLiteral(request, WholeGrid(request, grid.data(), PixelLayout::Argb32));
    for (int y = 0; y < request.size; ++y) {
        // Rows are fetched one by one because a QImage may pad its scan lines; the grid has no
        // padding, so its rows start at y * size.
        const auto* row = reinterpret_cast<const std::uint32_t*>(view.m_bitmap.constScanLine(y));
        // Alpha is set to 0xFF on both sides, so only the colour bits count: 0x00102030 and
        // 0xFF102030 are equal here.
        for (int x = 0; x < request.size; ++x)
            if ((row[x] | 0xFF000000u) != (grid[(size_t)y * request.size + x] | 0xFF000000u))
                return false;
    }
    return true;
}

}  // namespace

// initTestCase builds the folders once for all cases, so each case must leave them as it found
// them. QObject has to stay the first base, as moc requires.
class SetscapeFaultTest : public QObject, ViewerFrameFixture {
    Q_OBJECT

private slots:
    // Also after a failure: the temporary folder can go only once its mounts
    // have and its folders can be entered again.
    void cleanupTestCase()
    {
        // The file mounts inside busy go before the file system they lie on. Results are ignored,
        // since a setup that stopped early leaves some of these paths unmounted. MNT_DETACH takes
        // a mount out of the tree even while something still uses it.
        for (const char* at : {"busy/old.spt", "busy/old.bmp", "full", "readonly", "busy"})
            umount2(Path(at).toLocal8Bit().constData(), MNT_DETACH);
        // Deleting the files in locked needs write and search permission on the folder, which
        // initTestCase took away.
        QFile::setPermissions(Path("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
    }

    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (!g_noNamespace.isEmpty())
            return;
        // full: 64 KiB, filled up; readonly: remounted read-only; busy: the
        // old files are mount points, which rename cannot replace.
        for (const char* where : {"full", "readonly", "busy"}) {
            const QString dir = Path(where);
            // The QByteArray makes this a comparison of text, not of pointers. Only full is small;
            // the 2 MiB elsewhere keep a lack of space from hiding the error that is wanted.
            if (const QString e = MountTmpfs(dir, where == QByteArray("full") ? "64k" : "2m");
                !e.isEmpty())
                QFAIL(qPrintable(e));
            // The old files must be in place before the space runs out, the remount forbids
            // writing and the bind mounts need a target.
            QVERIFY(Put(dir + "/old.spt", kOld) && Put(dir + "/old.bmp", kOld));
        }
        {
            QFile filler(Path("full/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray chunk(4096, 'x');
            // QFile buffers its writes, so the flush is what brings each chunk to the file system
            // and shows that it is full. With 4 KiB pages, 64 KiB are 16 pages; the two old files
            // take one each, which leaves about 14 chunks for the filler.
            while (filler.write(chunk) == chunk.size() && filler.flush()) {
            }
        }
        QVERIFY(mount(nullptr, Path("readonly").toLocal8Bit().constData(), nullptr,
                      MS_REMOUNT | MS_RDONLY, nullptr) == 0);
        for (const char* name : {"busy/old.spt", "busy/old.bmp"}) {
            const QByteArray p = Path(name).toLocal8Bit();
            // Each file is bound onto itself: its content stays, but it is now a mount point. The
            // folder around it remains writable, so a save can get as far as the final rename
            // before it fails, and a forgotten temporary file would show.
            QVERIFY(mount(p.constData(), p.constData(), nullptr, MS_BIND, nullptr) == 0);
        }
        // locked: a folder and files that the modes alone protect.
        QVERIFY(QDir().mkpath(Path("locked")));
        QVERIFY(Put(Path("locked/old.spt"), kOld) && Put(Path("locked/old.bmp"), kOld));
        QVERIFY(QFile::setPermissions(Path("locked/old.spt"), QFileDevice::ReadOwner));
        QVERIFY(QFile::setPermissions(Path("locked/old.bmp"), QFileDevice::ReadOwner));
        // Without write permission no file can be created or renamed in the folder, yet it can
        // still be listed and its files read, which the checks after a save rely on.
        QVERIFY(
            QFile::setPermissions(Path("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // The record is a valid one, so a refusal can only come from opening the file and not from
        // its content.
        QVERIFY(Put(Path("secret.spt"), EncodeSpotBytes()));
        QVERIFY(QFile::setPermissions(Path("secret.spt"), QFileDevice::WriteOwner));
    }

    // Qt Test does not run this as a case, although it stands among the private slots, because it
    // returns a value. The QByteArray copies the bytes, so it may outlive the local record.
    static QByteArray EncodeSpotBytes()
    {
        const SpotBytes b = EncodeSpotRecord({0.5, 0.1, 0.2, 0x7F123456, 0x00ABCDEF, 50});
        return QByteArray(reinterpret_cast<const char*>(b.data()), (qsizetype)b.size());
    }

    void failedSavesKeepTheOldFile_data()
    {
        // The first column is both the folder's name and the choice of fault; the last is the
        // errno whose text the message must carry.
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("bmp");
        QTest::addColumn<int>("error");
        for (const bool bmp : {false, true}) {
            const char* kind = bmp ? "BMP" : "spot";
            QTest::addRow("%s onto a full file system", kind) << "full" << bmp << ENOSPC;
            QTest::addRow("%s into a read-only file system", kind) << "readonly" << bmp << EROFS;
            QTest::addRow("%s over a file that cannot be replaced", kind) << "busy" << bmp << EBUSY;
            QTest::addRow("%s into a read-only folder, no DAC override", kind)
                << "locked" << bmp << EACCES;
        }
    }

    void failedSavesKeepTheOldFile()
    {
        QFETCH(QString, where);
        QFETCH(bool, bmp);
        QFETCH(int, error);
        if (!g_noNamespace.isEmpty() && where != "locked")
            QSKIP(qPrintable(g_noNamespace));
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        view.OnViewRestart();  // a picture, so that Save has one
        const RenderState before = view;
        // A deep copy, so that drawing into the view's own pixels cannot change the picture kept
        // for the comparison.
        const QImage picture = view.m_bitmap.copy();
        // Hidden entries are included, because a temporary file may have a name that starts with a
        // dot.
        const QStringList entries =
            QDir(Path(where)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        m_answer = Path(where) + (bmp ? "/old.bmp" : "/old.spt");
        MessageBoxAnswerer answerer;
        {
            WithoutDacOverride dropped;
            // Only locked depends on file modes, which root overrides. ENOSPC, EROFS and EBUSY
            // meet root as well, so those rows run even if the capability cannot be dropped.
            if (where == "locked" && geteuid() == 0 && !dropped.ok())
                QSKIP("cannot drop CAP_DAC_OVERRIDE");
            if (bmp)
                view.OnFileSaveBmp();
            else
                view.OnFileSaveSpot();
        }
        QCOMPARE(answerer.boxes.size(), size_t(1));
        QCOMPARE(answerer.boxes[0].icon, QMessageBox::Warning);
        // The path, a colon and the system's words, for example ".../full/old.bmp: No space left
        // on device" for ENOSPC in an English locale.
        QCOMPARE(answerer.boxes[0].text, m_answer + ": " + Strerror(error));
        QCOMPARE(Content(m_answer), kOld);
        QCOMPARE(
            QDir(Path(where)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            entries);
        QVERIFY(SameState(view, before));
        QVERIFY(view.m_bitmap == picture);
    }

    // Root reads any file; without the override a file of mode 0200 is
    // refused with the system's words, and nothing changes.
    void unreadableSpotChangesNothing()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        view.OnViewRestart();
        const RenderState before = view;
        const QImage picture = view.m_bitmap.copy();
        m_answer = Path("secret.spt");
        MessageBoxAnswerer answerer;
        {
            WithoutDacOverride dropped;
            // Any other user is refused by mode 0200 anyway, so only root needs the drop to
            // succeed.
            if (geteuid() == 0 && !dropped.ok())
                QSKIP("cannot drop CAP_DAC_OVERRIDE");
            view.OnFileLoadSpot();
        }
        QCOMPARE(answerer.boxes.size(), size_t(1));
        QCOMPARE(answerer.boxes[0].text, m_answer + ": " + Strerror(EACCES));
        QVERIFY(SameState(view, before));
        QVERIFY(view.m_bitmap == picture);
    }

    void extremeSpotsDrawTheLiteralGrid_data()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("cx");
        QTest::addColumn<double>("cy");
        QTest::addColumn<int>("maxIter");
        QTest::newRow("NaN scale") << nan << 0.0 << 0.0 << 200;
        QTest::newRow("infinite scale") << inf << 0.0 << 0.0 << 200;
        QTest::newRow("minus infinite scale") << -inf << 0.0 << 0.0 << 200;
        QTest::newRow("zero scale") << 0.0 << -0.5 << 0.0 << 200;
        QTest::newRow("NaN centre") << 2.0 << nan << nan << 200;
        QTest::newRow("infinite centre") << 2.0 << inf << -inf << 200;
        QTest::newRow("largest scale") << std::numeric_limits<double>::max() << 0.0 << 0.0 << 200;
        // About 4.9e-324: added to -0.75 it is lost in rounding.
        QTest::newRow("smallest scale")
            << std::numeric_limits<double>::denorm_min() << -0.75 << 0.1 << 200;
        QTest::newRow("2147483647 iterations at (10, 10)") << 2.0 << 10.0 << 10.0 << 2147483647;
        // The literal 0x80000000 is unsigned; the cast wraps it to the lowest int.
        QTest::newRow("-2147483648 iterations") << 2.0 << 0.0 << 0.0 << (int)0x80000000;
    }

    void extremeSpotsDrawTheLiteralGrid()
    {
        QFETCH(double, scale);
        QFETCH(double, cx);
        QFETCH(double, cy);
        QFETCH(int, maxIter);
        const SpotRecord spot{scale, cx, cy, 0x7F123456, 0x00ABCDEF, maxIter};
        // Kept for the check after the load, which encodes the view's state again. Comparing bytes
        // also works for NaN, where comparing the doubles would fail.
        const SpotBytes bytes = EncodeSpotRecord(spot);
        QVERIFY(
            Put(Path("extreme.spt"), QByteArray(reinterpret_cast<const char*>(bytes.data()), 40)));
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        m_answer = Path("extreme.spt");
        MessageBoxAnswerer answerer;
        QElapsedTimer clock;
        clock.start();
        view.OnFileLoadSpot();
        // Taken before the checks, so that the second rendering in PictureIsLiteralGrid does not
        // count towards the limit.
        const qint64 ms = clock.elapsed();
        qInfo("[ measured ] %s: loaded and drawn at %dx%d in %lld ms", QTest::currentDataTag(),
              view.m_size, view.m_size, ms);
        // Extreme values are not an error: the load must go through without a message.
        QCOMPARE(answerer.boxes.size(), size_t(0));
        QVERIFY(!view.m_noPicture);
        QCOMPARE(EncodeSpotRecord(SpotRecordFrom(view)), bytes);
        QVERIFY(PictureIsLiteralGrid(view));
        QVERIFY2(ms < 10000, "the render took more than 10 s");
    }
};

// A failure is kept as text for the cases to report. The mounts are made private only after
// unshare has succeeded; otherwise the change would hit the system's own mount table. Without it,
// mounts made here could spread back to the system where its root is shared.
int main(int argc, char** argv)
{
    // Before any thread exists: the namespace is the calling thread's.
    if (unshare(CLONE_NEWNS) != 0)
        g_noNamespace = QStringLiteral("no private mount namespace: %1").arg(std::strerror(errno));
    else if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        g_noNamespace =
            QStringLiteral("cannot make the mounts private: %1").arg(std::strerror(errno));
    // Threads that Qt starts from here on inherit the private namespace.
    QApplication app(argc, argv);
    SetscapeFaultTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SetscapeFaultTest.moc"
