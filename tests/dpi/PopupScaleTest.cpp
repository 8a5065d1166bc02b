// SPDX-License-Identifier: GPL-3.0-or-later
// The colour popup and the picker's face at the device pixel ratio this run
// was started with (QT_SCALE_FACTOR: the tests run it at 1.25, 1.5 and 2):
// both are drawn at the ratio, so each swatch and the arrow cover that many
// times their 96-dpi size in device pixels, and a position in the popup's
// points finds the cell drawn there.
#include "testsupport/PickerTestSupport.h"

#include <QImage>
#include <QTest>

#include <cmath>

class PopupScaleTest : public QObject {
    Q_OBJECT

private:
    qreal ratio = 1;

private slots:
    void initTestCase()
    {
        ratio = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
        QVERIFY2(ratio > 1, "run with QT_SCALE_FACTOR set above 1");
    }

    void swatchesAndArrowAtTheRatio()
    {
        PickerHost host;
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        CColorPicker* picker = host.picker;
        QCOMPARE(picker->devicePixelRatioF(), ratio);
        picker->m_color = 0x7F123456u;
        const QImage face = picker->grab().toImage();
        QCOMPARE(face.width(), qRound(picker->width() * ratio));
        // The arrow's top row: 5 points of black right of the swatch.
        const int y = int((picker->height() / 2 - 1) * ratio + ratio / 2);
        int swatchEnd = 0;
        for (int x = 0; x < face.width(); ++x) {
            if (face.pixel(x, face.height() / 2) == qRgb(0x56, 0x34, 0x12))
                swatchEnd = x + int(std::ceil(ratio)) + 1;
        }
        int x = swatchEnd;
        while (x < face.width() && face.pixel(x, y) != qRgb(0, 0, 0))
            ++x;
        int run = 0;
        while (x + run < face.width() && face.pixel(x + run, y) == qRgb(0, 0, 0))
            ++run;
        QVERIFY2(std::abs(run - 5 * ratio) <= 1,
                 qPrintable(QStringLiteral("arrow row of %1 px at ratio %2").arg(run).arg(ratio)));

        QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, host.pickerCentre());
        CColorPopup* popup = host.popup();
        QVERIFY(popup);
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        QCOMPARE(popup->windowHandle()->devicePixelRatio(), ratio);
        const QImage img = popup->grab().toImage();
        QCOMPARE(img.width(), qRound(popup->width() * ratio));
        const picker::PopupLayout& layout = popup->Layout();
        QCOMPARE(layout.cellSize, CELL_SIZE);
        const int m = layout.margin;
        for (int i = 0; i < 16; ++i) {
            const picker::PickRect c = picker::CellRect(layout, i);
            const QRgb want = QColor::fromRgb(ColorrefToArgb(POPUP_COLORS[std::size_t(i)])).rgb();
            // The swatch's fill spans points m + 2 to the cell's edge less
            // m + 2, in device pixels scaled by the ratio.
            const int left = int(std::ceil((c.left + m + 2) * ratio));
            const int right = int((c.right - m - 2) * ratio) - 1;
            const int top = int(std::ceil((c.top + m + 2) * ratio));
            const int bottom = int((c.bottom - m - 2) * ratio) - 1;
            QVERIFY(right - left + 1 >= int((CELL_SIZE - 2 * m - 4) * ratio) - 1);
            for (const QPoint q : {QPoint(left, top), QPoint(right, bottom)})
                QVERIFY2(
                    img.pixel(q) == want,
                    qPrintable(
                        QStringLiteral("cell %1 at device (%2, %3)").arg(i).arg(q.x()).arg(q.y())));
            // The pointer's position in points finds this cell.
            const QPoint centre((c.left + c.right) / 2, (c.top + c.bottom) / 2);
            QTest::mouseMove(popup->windowHandle(), centre);
            QCOMPARE(popup->HotIndex(), i);
        }
        QTest::keyClick(popup, Qt::Key_Escape);
    }
};

QTEST_MAIN(PopupScaleTest)
#include "PopupScaleTest.moc"
