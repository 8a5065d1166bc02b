// SPDX-License-Identifier: GPL-3.0-or-later
// What the viewer carries besides its windows' behaviour: the frame's icons,
// the application's names and version, the desktop entry.
#include "setscape/MainFrame.h"
#include "setscape/SetscapeApp.h"

#include "testsupport/ViewerTestMain.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QSettings>
#include <QTest>

// Checks the resources a user meets outside the picture, by running the real frame and reading
// back what it reports. The icon test compares the frame's pixmaps with the PNG resources of the
// same size, so a missing, scaled or swapped icon shows up. The name tests read Qt's global
// application properties and the desktop entry; both sides are spelled out as literals, so a
// rename has to be made here too.
class FrameResourcesTest : public QObject {
    Q_OBJECT

private slots:
    void frameCarriesTheProgramIcon()
    {
        CMainFrame frame;
        const QIcon icon = frame.windowIcon();
        const QList<QSize> sizes = icon.availableSizes();
        for (const int edge : {16, 32}) {
            QVERIFY2(sizes.contains(QSize(edge, edge)), qPrintable(QString::number(edge)));
            // Both images are brought to RGB32 so that the comparison rests on the pixels' colours
            // and not on differing formats or alpha.
            const QImage shown =
                icon.pixmap(QSize(edge, edge)).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage file = QImage(QStringLiteral(":/setscape/icons/setscape-%1.png").arg(edge))
                                    .convertToFormat(QImage::Format_RGB32);
            QVERIFY(!file.isNull());
            QCOMPARE(shown, file);
            // The dark green body on black.
            QCOMPARE(file.pixel(0, 0) & 0xFFFFFFu, 0u);
            bool green = false;
            for (int y = 0; y < edge && !green; ++y)
                for (int x = 0; x < edge && !green; ++x) {
                    const QColor c(file.pixel(x, y));
                    // Green must exceed 64 and be more than twice both red and blue: (20, 100, 30)
                    // counts, (60, 100, 30) does not, since 60 is not below 50.
                    green = c.green() > 64 && c.red() < c.green() / 2 && c.blue() < c.green() / 2;
                }
            QVERIFY(green);
        }
    }

    void namesAndVersion()
    {
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Setscape"));
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Quillmoor"));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.5"));
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("setscape"));
    }

    void desktopEntry()
    {
        // QSettings reports NoError for a missing file as well; the values then read back empty,
        // and the check of Type fails.
        QSettings entry(QStringLiteral(SETSCAPE_DESKTOP_FILE), QSettings::IniFormat);
        QCOMPARE(entry.status(), QSettings::NoError);
        entry.beginGroup(QStringLiteral("Desktop Entry"));
        QCOMPARE(entry.value("Type").toString(), QStringLiteral("Application"));
        QCOMPARE(entry.value("Name").toString(), QStringLiteral("Setscape"));
        QCOMPARE(entry.value("Comment").toString(), QStringLiteral("Setscape Set Generator"));
        QCOMPARE(entry.value("Exec").toString(), QStringLiteral("setscape"));
        QCOMPARE(entry.value("Icon").toString(), QStringLiteral("setscape"));
    }
};

int main(int argc, char** argv)
{
    return RunViewerTest<FrameResourcesTest>(argc, argv, "frame-resources-tests");
}

#include "FrameResourcesTest.moc"
