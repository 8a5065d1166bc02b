// SPDX-License-Identifier: GPL-3.0-or-later
// The view's Options command with the real frame, view, dialog and settings
// file (offscreen): what OK writes, when the picture is drawn again, the new
// size, Cancel, and the settings read back in a fresh process.
#include "engine/Grid.h"
#include "engine/RenderState.h"
#include "options/OptionsDlg.h"
#include "output/QtPicture.h"
#include "output/SpotFile.h"
#include "setscape/CommandIds.h"
#include "setscape/FileDialog.h"
#include "setscape/MainFrame.h"
#include "setscape/SetscapeView.h"
#include "testsupport/ViewerFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <bit>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr COLORREF kIn = 0x7F123456;
constexpr COLORREF kOut = 0x80ABCDEF;

using view_test::FrameReady;
using view_test::OpenViewerFrame;
using view_test::ViewerSettingsPath;

// Colours, Force 24-bit 0 and Max Iterations 60 stored; Zoom Rate and Window
// Size absent (3 and 400), so a write of all six shows in the file.
void WriteStartSettings()
{
    view_test::WriteViewerSettings(
        QStringLiteral("[General]\nIn%20Color=%1\nOut%20Color=%2\nForce%2024-bit=0\n"
                       "Max%20Iterations=60\n")
            .arg(kIn)
            .arg(kOut)
            .toLatin1());
}

QByteArray SettingsBytes()
{
    QFile file(ViewerSettingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The six values as a fresh process loads them: in, out, force24, zoom,
// max iterations, size.
QString ProbeSettings()
{
    QProcess probe;
    probe.start(qEnvironmentVariable("QM_TEST_BIN_DIR") + QStringLiteral("/settings_probe"), {});
    if (!probe.waitForFinished(10000))
        return QStringLiteral("probe failed");
    const QStringList fields = QString::fromLatin1(probe.readAllStandardOutput()).split(u' ');
    return fields.mid(0, 6).join(u' ');
}

QString Expected(const RenderState& s)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(s.m_inColor)
        .arg(s.m_outColor)
        .arg(s.m_force24)
        .arg(s.m_zoomRate)
        .arg(s.m_maxIter)
        .arg(s.m_size);
}

RenderState StateOf(const CSetscapeView& view)
{
    return static_cast<const RenderState&>(view);
}

bool SameBits(double a, double b)
{
    return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
}

// Empty when the view's picture is the literal grid of its state.
QString PictureDiffers(const CSetscapeView& view)
{
    const GridRequest request = GridRequestFrom(StateOf(view));
    std::vector<COLORREF> grid((size_t)request.size * (size_t)request.size);
    RenderGridLiteral(request, WholeGrid(request, grid.data(), PixelLayout::Colorref));
    const QImage& image = view.m_bitmap;
    if (image.size() != QSize(request.size, request.size))
        return QStringLiteral("picture %1x%2").arg(image.width()).arg(image.height());
    for (int y = 0; y < request.size; ++y)
        for (int x = 0; x < request.size; ++x)
            if ((image.pixel(x, y) | 0xFF000000u) !=
                ColorrefToArgb(grid[(size_t)y * request.size + x]))
                return QStringLiteral("pixel (%1, %2)").arg(x).arg(y);
    return {};
}

bool AllBlack(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFFu) != 0)
                return false;
    return true;
}

// Opens Options with Ctrl+O on the frame and runs `script` on the dialog
// once it is active; a dialog still open after ten seconds is rejected.
bool RunOptions(CMainFrame& frame, const std::function<void(COptionsDlg&)>& script)
{
    bool ran = false;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<COptionsDlg*>(QApplication::activeModalWidget());
        if (dlg && !ran && dlg->isActiveWindow()) {
            ran = true;
            script(*dlg);
        } else if (dlg && clock.elapsed() > 10000) {
            dlg->reject();
        }
    });
    poll.start();
    frame.activateWindow();
    if (!QTest::qWaitForWindowActive(&frame))
        return false;
    QTest::keyClick(&frame, Qt::Key_O, Qt::ControlModifier);
    return ran;
}

struct Change {
    // Empty: left as shown.
    QString zoom{};
    QString iter{};
    QString size{};
    COLORREF inColor = 0;  // 0: left
    bool toggle24 = false;
    int end = IDOK;
};

void Apply(COptionsDlg& dlg, const Change& c)
{
    if (!c.zoom.isEmpty())
        dlg.SetDlgItemText(IDC_ZOOM_RATE, c.zoom);
    if (!c.iter.isEmpty())
        dlg.SetDlgItemText(IDC_MAX_ITER, c.iter);
    if (!c.size.isEmpty())
        dlg.SetDlgItemText(IDC_SCREEN_SIZE, c.size);
    if (c.inColor) {
        dlg.m_inPicker.m_color = c.inColor;
        dlg.m_inPicker.update();
    }
    if (c.toggle24)
        qobject_cast<QCheckBox*>(dlg.GetDlgItem(IDC_FORCE24))->click();
    qobject_cast<QPushButton*>(dlg.GetDlgItem(c.end))->click();
}

}  // namespace

Q_DECLARE_METATYPE(Change)

class ViewOptionsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CMainFrame> OpenFrame() { return OpenViewerFrame(FrameReady::Active); }

private slots:
    void init() { WriteStartSettings(); }

    void optionsIsAlwaysEnabled()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        QVERIFY(CSetscapeView::HandlesCommand(ID_VIEW_OPTIONS));
        QVERIFY(frame->Action(ID_VIEW_OPTIONS)->isEnabled());
        QTest::mouseClick(&frame->m_wndView, Qt::LeftButton, {},
                          frame->m_wndView.PictureRect().topLeft() + QPoint(20, 20));
        QVERIFY(frame->Action(ID_VIEW_OPTIONS)->isEnabled());
    }

    void confirmedOptions_data()
    {
        QTest::addColumn<bool>("picture");
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("renders");
        QTest::newRow("no change") << true << Change{} << false;
        QTest::newRow("zoom rate only") << true << Change{.zoom = "9"} << false;
        QTest::newRow("force 24-bit only") << true << Change{.toggle24 = true} << false;
        QTest::newRow("zoom and force 24-bit")
            << true << Change{.zoom = "50", .toggle24 = true} << false;
        QTest::newRow("max iterations") << true << Change{.iter = "80"} << true;
        QTest::newRow("in colour") << true << Change{.inColor = 0x01ABCDEF} << true;
        QTest::newRow("size") << true << Change{.size = "256"} << true;
        QTest::newRow("size clamped at OK") << true << Change{.size = "2000"} << true;
        QTest::newRow("size, no picture") << false << Change{.size = "256"} << false;
        QTest::newRow("max iterations, no picture") << false << Change{.iter = "80"} << false;
        QTest::newRow("cancel") << true << Change{"9", "80", "256", 0x01ABCDEF, true, IDCANCEL}
                                << false;
    }

    void confirmedOptions()
    {
        QFETCH(bool, picture);
        QFETCH(Change, change);
        QFETCH(bool, renders);
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        if (picture) {
            // A region other than the first, so that keeping it shows.
            QTest::mouseClick(&view, Qt::LeftButton, {},
                              view.PictureRect().topLeft() + QPoint(150, 120));
            QVERIFY(!view.m_noPicture);
        }
        const RenderState before = StateOf(view);
        const QImage pictureBefore = view.m_bitmap.copy();
        const QSize frameBefore = frame->size();
        const QByteArray fileBefore = SettingsBytes();
        QSignalSpy renderSpy(&view, &CSetscapeView::commandStatesChanged);

        QVERIFY(RunOptions(*frame, [&](COptionsDlg& dlg) { Apply(dlg, change); }));

        const RenderState after = StateOf(view);
        QCOMPARE(renderSpy.count(), renders ? 1 : 0);
        QCOMPARE(after.m_noPicture, before.m_noPicture);
        // The region never changes.
        QVERIFY(SameBits(after.m_scale, before.m_scale));
        QVERIFY(SameBits(after.m_centerX, before.m_centerX));
        QVERIFY(SameBits(after.m_centerY, before.m_centerY));
        if (change.end == IDCANCEL) {
            QCOMPARE(SettingsBytes(), fileBefore);
            QCOMPARE(Expected(after), Expected(before));
            QCOMPARE(frame->size(), frameBefore);
            QCOMPARE(view.m_bitmap, pictureBefore);
            return;
        }

        RenderState expected = before;
        if (!change.zoom.isEmpty())
            expected.m_zoomRate = change.zoom.toInt();
        if (!change.iter.isEmpty())
            expected.m_maxIter = change.iter.toInt();
        if (!change.size.isEmpty())
            expected.m_size = qMin(change.size.toInt(), 1024);
        if (change.inColor)
            expected.m_inColor = change.inColor;
        if (change.toggle24)
            expected.m_force24 = before.m_force24 ? 0 : 1;
        QCOMPARE(Expected(after), Expected(expected));
        QCOMPARE(after.m_halfSize, expected.m_size / 2);
        RenderState steps = after;
        UpdateColorSteps(steps);
        QVERIFY(SameBits(after.m_stepR, steps.m_stepR));
        QVERIFY(SameBits(after.m_stepG, steps.m_stepG));
        QVERIFY(SameBits(after.m_stepB, steps.m_stepB));

        // All six are written, also those that did not change, and a fresh
        // process reads them back.
        const QByteArray file = SettingsBytes();
        for (const char* key : {"In%20Color=", "Out%20Color=", "Force%2024-bit=", "Zoom%20Rate=",
                                "Max%20Iterations=", "Window%20Size="})
            QVERIFY2(file.contains(key), key);
        QCOMPARE(ProbeSettings(), Expected(expected));

        const int grow = expected.m_size - before.m_size;
        QCOMPARE(frame->size(), frameBefore + QSize(grow, grow));
        QCOMPARE(view.contentsRect().size(), QSize(expected.m_size, expected.m_size));
        if (renders)
            QCOMPARE(PictureDiffers(view), QString());
        else if (grow)
            QVERIFY(AllBlack(view.m_bitmap) && view.m_bitmap.width() == expected.m_size);
        else
            QCOMPARE(view.m_bitmap, pictureBefore);
    }

    // Load Spot changes the view's colours and limit but not the store: the
    // dialog shows the spot's values, and only OK stores them.
    void afterLoadSpotTheDialogShowsTheSpot()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        RenderState spot = StateOf(view);
        spot.m_inColor = 0x00FF8001;
        spot.m_outColor = 0xFF000102;
        spot.m_maxIter = 1234;
        spot.m_scale = 0.125;
        const QString path = QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath("view.spt");
        WriteSpotFile(PathFromQString(path), SpotRecordFrom(spot));
        view.SetFileChooser([&](QWidget*, const FileDialogRequest&) { return path; });
        QVERIFY(frame->OnCmdMsg(ID_FILE_LOADSPOT));
        QCOMPARE(view.m_maxIter, 1234);
        const QByteArray fileBefore = SettingsBytes();
        QString iterShown;
        COLORREF inShown = 0, outShown = 0;
        QVERIFY(RunOptions(*frame, [&](COptionsDlg& dlg) {
            iterShown = dlg.GetDlgItemText(IDC_MAX_ITER);
            inShown = dlg.m_inPicker.m_color;
            outShown = dlg.m_outPicker.m_color;
            qobject_cast<QPushButton*>(dlg.GetDlgItem(IDCANCEL))->click();
        }));
        QCOMPARE(iterShown, QStringLiteral("1234"));
        QCOMPARE(inShown, COLORREF(0x00FF8001));
        QCOMPARE(outShown, COLORREF(0xFF000102));
        QCOMPARE(SettingsBytes(), fileBefore);
        QVERIFY(RunOptions(*frame, [&](COptionsDlg& dlg) {
            qobject_cast<QPushButton*>(dlg.GetDlgItem(IDOK))->click();
        }));
        QCOMPARE(ProbeSettings(),
                 QStringLiteral("%1 %2 0 3 1234 400").arg(0x00FF8001u).arg(0xFF000102u));
    }
};

QTEST_MAIN(ViewOptionsTest)
#include "ViewOptionsTest.moc"
