// SPDX-License-Identifier: GPL-3.0-or-later
// The dialogs at the device pixel ratio this run was started with
// (QT_SCALE_FACTOR: the tests run it at 1.25, 1.5 and 2) and Qt's scaling on,
// as the programs run, against the same measures taken by this program run
// again at ratio 1: the Options and Lanscry dialogs are the ratio times their
// size at ratio 1 in device pixels, and Lanscry's list widths grow with its
// fonts, so a heading that fits its column at ratio 1 fits it here.
#include "lanscry/LanscryDlg.h"
#include "lanscry/ShareListCtrl.h"
#include "lanscry/SortHeader.h"
#include "options/OptionsDlg.h"
#include "testsupport/ScriptedShareSource.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QStyleOptionHeader>
#include <QTest>

#include <cmath>
#include <cstdio>

namespace {

// Room left beside each heading of `header` in its section (with its
// bitmap), in pixels; negative when the text does not fit.
QList<int> HeadingSlack(const SortHeader& header)
{
    QList<int> out;
    for (int c = 0; c < header.count(); ++c) {
        QStyleOptionHeader opt;
        opt.initFrom(&header);
        opt.rect =
            QRect(header.sectionViewportPosition(c), 0, header.sectionSize(c), header.height());
        opt.text = header.model()->headerData(c, Qt::Horizontal).toString();
        const QRect label = header.style()->subElementRect(QStyle::SE_HeaderLabel, &opt, &header);
        const SortHeader::Bitmap bitmap = header.GetItemBitmap(c);
        const int room =
            label.width() - (bitmap.id ? bitmap.pixmap.width() + SortHeader::kBitmapGap : 0);
        out << room - opt.fontMetrics.horizontalAdvance(opt.text);
    }
    return out;
}

// Logical sizes of the two dialogs (Options, then Lanscry: width, height)
// and the slack of Lanscry's five headings.
QList<int> Measures()
{
    COptionsDlg options;
    ScriptedShareSource source;
    CLanscryDlg lanscry(source);
    lanscry.show();
    if (!QTest::qWaitForWindowExposed(&lanscry))
        return {};
    QList<int> out{options.sizeHint().width(), options.sizeHint().height(), lanscry.width(),
                   lanscry.height()};
    return out + HeadingSlack(*lanscry.m_list->GetHeaderCtrl());
}

constexpr int kSizeCount = 4;

}  // namespace

class ScaledDialogsTest : public QObject {
    Q_OBJECT

    qreal m_ratio = 1;
    QList<int> m_base;
    QList<int> m_here;

    // The measures of this program run at ratio 1.
    QList<int> BaseMeasures()
    {
        QProcess base;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        base.setProcessEnvironment(env);
        base.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measures")});
        if (!base.waitForFinished(60000) || base.exitCode() != 0)
            return {};
        QList<int> out;
        for (const QString& n :
             QString::fromLatin1(base.readAllStandardOutput()).simplified().split(u' '))
            out << n.toInt();
        return out;
    }

private slots:
    void initTestCase()
    {
        m_ratio = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
        QVERIFY2(m_ratio > 1, "run with QT_SCALE_FACTOR above 1");
        QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), m_ratio);
        m_base = BaseMeasures();
        m_here = Measures();
        QCOMPARE(m_base.size(), kSizeCount + 5);
        QCOMPARE(m_here.size(), m_base.size());
    }

    // Each size in device pixels is the ratio times the one at ratio 1,
    // within the rounding of a logical pixel.
    void dialogsScaleWithTheRatio()
    {
        const char* const names[] = {"Options width", "Options height", "Lanscry width",
                                     "Lanscry height"};
        for (int i = 0; i < kSizeCount; ++i) {
            const double device = m_here[i] * m_ratio;
            const double want = m_base[i] * m_ratio;
            QVERIFY2(std::abs(device - want) <= m_ratio,
                     qPrintable(QStringLiteral("%1: %2 device pixels, %3 at ratio 1 times %4")
                                    .arg(QLatin1String(names[i]))
                                    .arg(device)
                                    .arg(m_base[i])
                                    .arg(m_ratio)));
        }
    }

    // A heading that fits at ratio 1 fits here; one that does not (Users is
    // measured in the system font) is at most a pixel worse.
    void lanscryHeadingsFitAsAtRatioOne()
    {
        for (int c = 0; c < 5; ++c) {
            const int base = m_base[kSizeCount + c], here = m_here[kSizeCount + c];
            QVERIFY2(here >= std::min(base, 0) - 1,
                     qPrintable(QStringLiteral("heading %1: %2 px of room, %3 at ratio 1")
                                    .arg(c)
                                    .arg(here)
                                    .arg(base)));
        }
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 2 && QByteArray(argv[1]) == "--measures") {
        for (int n : Measures())
            std::printf("%d ", n);
        std::printf("\n");
        return 0;
    }
    ScaledDialogsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ScaledDialogsTest.moc"
