// SPDX-License-Identifier: GPL-3.0-or-later
// The sort arrow stands out on Fusion's header gradient: its face against
// the header, its white and its shadow edge against its face, measured in
// a rendered header.
#include "testsupport/ArrowPattern.h"
#include "testsupport/ScriptedShareSource.h"
#include "testsupport/WaitCursorShown.h"

#include "lanscry/LanscryDlg.h"
#include "lanscry/LanscryResources.h"
#include "lanscry/ShareListCtrl.h"
#include "lanscry/SortHeader.h"

#include <QStyleFactory>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Relative luminance of an sRGB colour (WCAG 2).
double Luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// WCAG contrast ratio, 1 (none) to 21 (black on white).
double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The least contrast at which a one-pixel edge still reads as a line; the
// plain 3-D mapping gives about 1.1 between the white edge and the face.
constexpr double kVisible = 2.0;

void ClickHeading(SortHeader* header, int column)
{
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

}  // namespace

class SortArrowContrastTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

    void arrowStandsOutOnTheHeader_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::newRow("name, ascending") << 0 << true;
        QTest::newRow("name, descending") << 0 << false;
        QTest::newRow("users, ascending") << 2 << true;  // right-aligned heading
    }

    void arrowStandsOutOnTheHeader()
    {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        ScriptedShareSource source;
        source.servers[u"FILESERVER"] = {Share("public")};
        source.hostName = "fileserver";
        auto dlg = std::make_unique<CLanscryDlg>(source);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        SortHeader* header =
            static_cast<ShareListCtrl*>(dlg->GetDlgItem(IDC_SHARE_LIST))->GetHeaderCtrl();
        if (column != 0)
            ClickHeading(header, column);
        else if (!ascending)
            ClickHeading(header, 0);
        QCOMPARE(header->GetItemBitmap(column).id,
                 ascending ? IDB_SORT_ASCENDING : IDB_SORT_DESCENDING);

        const QImage shot = header->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect section(header->sectionViewportPosition(column), 0, header->sectionSize(column),
                            header->height());
        const std::vector<ArrowHit> hits = FindArrows(shot, section);
        QCOMPARE(hits.size(), size_t(1));
        QCOMPARE(hits[0].ascending, ascending);
        const QPoint cell = hits[0].cell;
        auto at = [&](int x, int y) { return shot.pixel(cell.x() + x, cell.y() + y) & 0xFFFFFFu; };
        const QRgb face = at(0, 0);
        const QRgb shadow = at(ArrowLeft(5, ascending), 5);
        const QRgb white = at(15 - ArrowLeft(5, ascending), 5);
        QCOMPARE(white, 0xFFFFFFu);

        // The header in the gap between the heading and the cell, over the
        // cell's rows (the gradient); the least contrast counts.
        double faceOnHeader = 21;
        for (int y = 0; y < 16; ++y)
            for (int x : {-3, -2})
                if (section.contains(cell.x() + x, cell.y() + y))
                    faceOnHeader = std::min(faceOnHeader, Contrast(face, at(x, y)));
        const double whiteOnFace = Contrast(white, face);
        const double shadowOnFace = Contrast(shadow, face);
        qInfo("face #%06x shadow #%06x: face on header %.2f, white on face %.2f, shadow on face "
              "%.2f",
              face, shadow, faceOnHeader, whiteOnFace, shadowOnFace);
        QVERIFY2(faceOnHeader >= kVisible, QByteArray::number(faceOnHeader));
        QVERIFY2(whiteOnFace >= kVisible, QByteArray::number(whiteOnFace));
        QVERIFY2(shadowOnFace >= kVisible, QByteArray::number(shadowOnFace));

        // The colours are the palette's, re-read when it changes.
        const QPalette& pal = dlg->palette();
        QCOMPARE(face, pal.color(QPalette::Dark).rgb() & 0xFFFFFFu);
        QCOMPARE(shadow, pal.color(QPalette::ButtonText).rgb() & 0xFFFFFFu);
    }
};

QTEST_MAIN(SortArrowContrastTest)
#include "SortArrowContrastTest.moc"
