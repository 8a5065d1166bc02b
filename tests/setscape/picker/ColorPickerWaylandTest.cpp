// SPDX-License-Identifier: GPL-3.0-or-later
// The picker as a Wayland client of weston (run through
// tests/support/weston-session.sh): the popup is an xdg_popup placed by the
// compositor under its picker, real pointer clicks from xdotool pick each
// cell and "Other ...", and pictures of the output from weston-screenshooter
// show where the windows are (a client cannot know that on Wayland).
#include "testsupport/PickerTestSupport.h"

#include <QDir>
#include <QEvent>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>
#include <optional>

namespace {

constexpr int kId = 1008;
// The picker's colour while it is looked for: a colour nothing else shows,
// another one each time, so that a late frame of an earlier window is never
// taken for the picker.
COLORREF NextMarker()
{
    static COLORREF marker = 0x7F123456u;
    return marker += 0x00010000u;
}

// Notes a pointer motion reaching any of the program's windows.
struct MotionSeen : QObject {
    bool seen = false;
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove && receiver->isWindowType())
            seen = true;
        return false;
    }
};

bool Xdo(const QStringList& args)
{
    QProcess xdo;
    xdo.setStandardOutputFile(QProcess::nullDevice());
    xdo.start(QStringLiteral("xdotool"), args);
    return xdo.waitForFinished(10000) && xdo.exitStatus() == QProcess::NormalExit &&
           xdo.exitCode() == 0;
}

bool MoveTo(QPoint p)
{
    return Xdo({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
}

bool ClickAt(QPoint p)
{
    return MoveTo(p) && Xdo({"click", "1"});
}

// A picture of weston's whole output.
QImage Screenshot(const QString& keep = {})
{
    QTemporaryDir dir;
    QProcess shooter;
    shooter.setWorkingDirectory(dir.path());
    shooter.start(QStringLiteral("weston-screenshooter"), {});
    if (!shooter.waitForFinished(20000) || shooter.exitCode() != 0)
        return {};
    const QStringList files = QDir(dir.path()).entryList({"*.png"}, QDir::Files);
    if (files.size() != 1)
        return {};
    const QString path = dir.filePath(files.first());
    if (!keep.isEmpty()) {
        QFile::remove(keep);
        QFile::copy(path, keep);
    }
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// The top-left pixel of the first run of `first` followed, `dx` pixels to its
// right, by `second`, scanning rows from the top.
std::optional<QPoint> Find(const QImage& img, QRgb first, int dx, QRgb second)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x + dx < img.width(); ++x)
            if (img.pixel(x, y) == first && img.pixel(x + dx, y) == second &&
                (x == 0 || img.pixel(x - 1, y) != first) &&
                (y == 0 || img.pixel(x, y - 1) != first))
                return QPoint(x, y);
    return std::nullopt;
}

QRgb Rgb(COLORREF c)
{
    return QColor::fromRgb(ColorrefToArgb(c)).rgb();
}

// The inner fill of cell i's swatch starts m + 2 pixels inside the cell.
QPoint SwatchFill(const CColorPopup* popup, int i)
{
    const picker::PickRect r = picker::CellRect(popup->Layout(), i);
    const int m = popup->Layout().margin;
    return QPoint(r.left + m + 2, r.top + m + 2);
}

QPoint Centre(const picker::PickRect& r)
{
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

}  // namespace

class ColorPickerWaylandTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PickerHost> host;
    // Positions on the output are in its pixels (X pixels of the Xvfb), Qt's
    // are in points of `scale` pixels each (weston's output scale).
    int scale = 1;
    QPoint pickerOnScreen;  // the picker's top-left pixel on the output
    QPoint popupOnScreen;   // the popup's, as last seen

    bool buttonDown = false;  // a press made and not yet released

    QPoint Px(QPoint points) const { return points * scale; }

    // Where the picker is on the output, from its face in a picture.
    bool FindPicker()
    {
        const COLORREF saved = host->picker->m_color;
        const COLORREF marker = NextMarker();
        host->picker->m_color = marker;
        host->picker->repaint();
        std::optional<QPoint> fill;
        (void)QTest::qWaitFor(
            [&] {
                fill = Find(Screenshot(), Rgb(marker), 1, Rgb(marker));
                return fill.has_value();
            },
            10000);
        host->picker->m_color = saved;
        host->picker->update();
        if (!fill)
            return false;
        // The swatch's fill starts at (6, 6) of the face.
        pickerOnScreen = *fill - Px(QPoint(6, 6));
        return true;
    }

    CColorPopup* OpenByClick()
    {
        if (!ClickAt(pickerOnScreen + Px(host->picker->rect().center())))
            return nullptr;
        if (!QTest::qWaitFor([&] { return host->popup() && host->popup()->isVisible(); }, 10000))
            return nullptr;
        CColorPopup* popup = host->popup();
        return QTest::qWaitForWindowExposed(popup) ? popup : nullptr;
    }

    // Where the popup is on the output: the red swatch beside the dark red
    // one (cells 4 and 5), which the picker's face never shows.
    bool FindPopup(CColorPopup* popup, const QString& keep = {})
    {
        std::optional<QPoint> fill;
        (void)QTest::qWaitFor(
            [&] {
                fill = Find(Screenshot(keep), Rgb(POPUP_COLORS[4]), Px(QPoint(CELL_SIZE, 0)).x(),
                            Rgb(POPUP_COLORS[5]));
                return fill.has_value();
            },
            10000);
        if (!fill)
            return false;
        popupOnScreen = *fill - Px(SwatchFill(popup, 4));
        return true;
    }

    bool Pick(CColorPopup* popup, QPoint inPopup, int hot)
    {
        if (!MoveTo(popupOnScreen + Px(inPopup)))
            return false;
        if (!QTest::qWaitFor([&] { return popup->HotIndex() == hot; }, 10000))
            return false;
        return Xdo({"click", "1"});
    }

private slots:
    void initTestCase()
    {
        if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            QSKIP("needs the wayland platform (run under tests/support/weston-session.sh)");
        for (const char* tool : {"xdotool", "weston-screenshooter"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP("xdotool or weston-screenshooter is not installed");
        scale = std::max(1, qEnvironmentVariableIntValue("QM_WESTON_SCALE"));
    }

    void init()
    {
        // Maximized, so the compositor puts the window at a known place: the
        // picker's position in it decides how far the output's bottom is.
        host = std::make_unique<PickerHost>(kId);
        host->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        QTRY_VERIFY_WITH_TIMEOUT(host->height() > 300, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(host->devicePixelRatio(), qreal(scale), 10000);
    }

    void cleanup()
    {
        if (buttonDown && Xdo({"mouseup", "1"}))
            buttonDown = false;
        if (CColorPopup* popup = host ? host->picker->findChild<CColorPopup*>() : nullptr)
            QTest::keyClick(popup, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        host.reset();
    }

    void everyCellAndOtherByRealClicks()
    {
        QVERIFY(FindPicker());
        for (int i = 0; i < 16; ++i) {
            host->notes.clear();
            host->picker->m_color = 0x00400040u;
            CColorPopup* popup = OpenByClick();
            QVERIFY2(popup,
                     qPrintable(QStringLiteral("cell %1: no popup after a click at %2,%3; %4")
                                    .arg(i)
                                    .arg(pickerOnScreen.x())
                                    .arg(pickerOnScreen.y())
                                    .arg(QString::fromUtf8(
                                        std::unique_ptr<char[]>(toString(host->notes)).get()))));
            if (i == 0) {
                QVERIFY(FindPopup(popup));
                // Under its picker, left edges aligned.
                QCOMPARE(popupOnScreen, pickerOnScreen + Px(QPoint(0, host->picker->height())));
            }
            QVERIFY(Pick(popup, Centre(picker::CellRect(popup->Layout(), i)), i));
            QTRY_COMPARE_WITH_TIMEOUT(host->notes.size(), std::size_t(3), 10000);
            QCOMPARE(host->notes[2], (Note{PICKMSG_ACCEPTED, POPUP_COLORS[std::size_t(i)], kId}));
            QCOMPARE(host->picker->m_color, POPUP_COLORS[std::size_t(i)]);
        }

        // "Other ...": the colour dialog takes the keyboard, Return accepts.
        host->notes.clear();
        host->picker->m_color = 0x00400040u;
        CColorPopup* popup = OpenByClick();
        QVERIFY(popup);
        bool focused = false;
        ColorDialogDriver driver(
            [&](QColorDialog* d) {
                focused = QTest::qWaitFor(
                    [&] { return QGuiApplication::focusWindow() == d->windowHandle(); }, 10000);
                d->setCurrentColor(QColor(0x12, 0x9A, 0xCD));
                if (focused)
                    Xdo({"key", "Return"});
            },
            30000);
        QVERIFY(Pick(popup, Centre(popup->Layout().customRect), CUSTOM_INDEX));
        QTRY_VERIFY_WITH_TIMEOUT(driver.acted && host->notes.size() == 3, 30000);
        QVERIFY(focused);
        QVERIFY(!driver.watchdogFired);
        QCOMPARE(host->notes[2], (Note{PICKMSG_ACCEPTED, 0x00CD9A12u, kId}));
    }

    // A press elsewhere on the program's window cancels at once (the Wayland
    // rule). Made on the picker, it must not be replayed there: the picker
    // would show pushed and its release open a new popup.
    void pressOnTheWindowCancels_data()
    {
        QTest::addColumn<QPoint>("offset");  // from the picker's top-left, in points
        QTest::newRow("on the picker") << QPoint(40, 11);
        QTest::newRow("on the window beside the picker") << QPoint(300, 0);
    }

    void pressOnTheWindowCancels()
    {
        QFETCH(QPoint, offset);
        QVERIFY(FindPicker());
        host->picker->m_color = 0x7F123456u;
        CColorPopup* popup = OpenByClick();
        QVERIFY(popup);
        QPointer<CColorPopup> guard(popup);
        QVERIFY(FindPopup(popup));
        QVERIFY(MoveTo(popupOnScreen + Px(Centre(picker::CellRect(popup->Layout(), 9)))));
        QTRY_COMPARE_WITH_TIMEOUT(popup->HotIndex(), 9, 10000);
        QVERIFY(MoveTo(pickerOnScreen + Px(offset)));
        QVERIFY(Xdo({"mousedown", "1"}));
        buttonDown = true;
        QTRY_COMPARE_WITH_TIMEOUT(host->notes.size(), std::size_t(3), 10000);
        QCOMPARE(host->notes[2], (Note{PICKMSG_CANCELLED, 0x7F123456u, kId}));
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 10000);
        QVERIFY(Xdo({"mouseup", "1"}));
        buttonDown = false;
        // A replayed press and its release would come at once (a pushed
        // picker, a fourth note). The compositor delivers the pointer's
        // events in order, so once a motion made after the release has
        // reached the program, so has everything before it.
        MotionSeen motion;
        qApp->installEventFilter(&motion);
        QVERIFY(MoveTo(pickerOnScreen + Px(offset + QPoint(2, 1))));
        QTRY_VERIFY_WITH_TIMEOUT(motion.seen, 10000);
        qApp->removeEventFilter(&motion);
        QVERIFY(!host->picker->isDown());
        QCOMPARE(host->notes.size(), std::size_t(3));
        QCOMPARE(host->picker->m_color, COLORREF(0x7F123456u));
        QVERIFY(!host->picker->findChild<CColorPopup*>());
    }

    // weston keeps the popup where its positioner puts it, under the picker,
    // even where the output's bottom edge cuts it off; the cells on the
    // output are still picked by the pointer.
    void nearTheBottomEdgeThePopupStaysUnderItsPicker()
    {
        CColorPicker* p = host->picker;
        const int outputHeight = qEnvironmentVariableIntValue("QM_WESTON_HEIGHT");
        QVERIFY(outputHeight > 0);
        p->move(p->x(), host->height() - p->height() - 60);
        QVERIFY(FindPicker());
        // Two rows of cells fit below the picker, the rest does not.
        const int below =
            (outputHeight - (pickerOnScreen.y() + Px(QPoint(0, p->height())).y())) / scale;
        QVERIFY2(below > 2 * CELL_SIZE + 4 && below < 3 * CELL_SIZE,
                 qPrintable(QStringLiteral("%1 px below the picker").arg(below)));
        p->m_color = 0x00400040u;
        CColorPopup* popup = OpenByClick();
        QVERIFY(popup);
        QVERIFY(FindPopup(popup, QString::fromLocal8Bit(qgetenv("QM_PICKER_SHOT"))));
        QCOMPARE(popupOnScreen, pickerOnScreen + Px(QPoint(0, p->height())));
        QVERIFY(Pick(popup, Centre(picker::CellRect(popup->Layout(), 6)), 6));
        QTRY_COMPARE_WITH_TIMEOUT(host->notes.size(), std::size_t(3), 10000);
        QCOMPARE(host->notes[2], (Note{PICKMSG_ACCEPTED, POPUP_COLORS[6], kId}));
    }
};

QTEST_MAIN(ColorPickerWaylandTest)
#include "ColorPickerWaylandTest.moc"
