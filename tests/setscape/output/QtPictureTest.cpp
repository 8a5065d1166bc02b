// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt layer of picture output: Save from a QImage of any format, read
// back by Qt's own BMP reader; the copied image's density; the clipboard.
#include "output/QtPicture.h"
#include "output/ClipboardSize.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

// Checks saving and copying a QImage by going out through the output functions and back in through
// Qt, then comparing pixels and metadata with a generated picture. Qt Test runs each private slot
// as a test, apart from the one ending in _data, which supplies rows to its namesake. The slots
// share no members, and those that save make their own temporary folder, so their order does not
// matter.
class QtPictureTest : public QObject {
    Q_OBJECT

private:
    // Each channel weights x and y differently, so swapped channels or axes show: pixel (1,0) is
    // 7,3,254 while (0,1) is 1,2,255. The colours are opaque, so converting to the formats used
    // here loses nothing.
    static QImage Pattern(int w, int h, QImage::Format format)
    {
        QImage img(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y,
                             qRgb((x * 7 + y) & 0xFF, (x * 3 + 2 * y) & 0xFF, (255 - x) & 0xFF));
        return img.convertToFormat(format);
    }

private slots:
    void saveIsReadBackByQt_data()
    {
        // Column names and types must match the QFETCH lines of the test exactly, or the fetch
        // fails at run time.
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("force24");
        QTest::addColumn<int>("depth");
        QTest::newRow("rgb32 force24") << (int)QImage::Format_RGB32 << true << 24;
        QTest::newRow("rgb32 plain") << (int)QImage::Format_RGB32 << false << 32;
        QTest::newRow("argb32 plain") << (int)QImage::Format_ARGB32 << false << 32;
        QTest::newRow("rgb888 converted") << (int)QImage::Format_RGB888 << true << 24;
    }
    void saveIsReadBackByQt()
    {
        QFETCH(int, format);
        QFETCH(bool, force24);
        QFETCH(int, depth);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QImage picture = Pattern(67, 45, (QImage::Format)format);
        const QString path = dir.filePath(QStringLiteral("pïcture ü.bmp"));
        QVERIFY(SavePictureAsBmp(picture, 0, 0, 67, 45, path, force24));
        QImage back(path, "BMP");
        QVERIFY(!back.isNull());
        QCOMPARE(back.size(), QSize(67, 45));
        QCOMPARE(back.depth(), 32);  // Qt reads 24 and 32-bit files into 32-bit images
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Qt's reader hides the stored depth, so it is taken from the file: the 14-byte file
        // header plus offset 14 in the info header gives byte 28, the low byte of the bits per
        // pixel.
        QCOMPARE((int)(uchar)bytes[28], depth);
        for (int y = 0; y < 45; ++y)
            for (int x = 0; x < 67; ++x)
                QCOMPARE(back.pixel(x, y) & 0xFFFFFF, picture.pixel(x, y) & 0xFFFFFF);
    }

    void saveFailureCarriesTheSystemText()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("missing/x.bmp"));
        try {
            SavePictureAsBmp(Pattern(8, 8, QImage::Format_RGB32), 0, 0, 8, 8, path, true);
            QFAIL("no error");
        } catch (const FileError& e) {
            QCOMPARE(FileErrorText(e), path + QStringLiteral(": No such file or directory"));
        }
        // An empty picture is reported by false, not by an exception, and creates no file.
        QVERIFY(!SavePictureAsBmp(QImage(), 0, 0, 0, 0, dir.filePath("none.bmp"), true));
        QVERIFY(!QFile::exists(dir.filePath("none.bmp")));
    }

    void clipboardImageCarriesThePhysicalSize()
    {
        const QImage shown = Pattern(400, 401, QImage::Format_RGB32);
        const QImage img = MakeClipboardImage(shown, 96, 120);
        // 400 pixels at 96 dpi are 400 * 254 / 96 = 1058 tenths of a millimetre, and 400 * 10000 /
        // 1058 rounds to 3781 dots per metre.
        QCOMPARE(img.dotsPerMeterX(), DotsPerMeterFor(400, 1058));
        QCOMPARE(img.dotsPerMeterX(), 3781);
        QCOMPARE(img.dotsPerMeterY(), DotsPerMeterFor(401, PhysicalSizeTenthsMm(401, 120)));
        QCOMPARE(img.size(), shown.size());
        QVERIFY(img == shown);  // same pixels
    }

    void copyPutsThePictureOnTheClipboard()
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(QStringLiteral("before"));
        const QImage shown = Pattern(128, 128, QImage::Format_RGB32);
        QVERIFY(CopyImageToClipboard(shown, 96, 96));
        const QImage got = clipboard->image();
        QCOMPARE(got.size(), shown.size());
        // QImage equality also compares the format, and the clipboard may return another one,
        // hence the conversion.
        QCOMPARE(got.convertToFormat(QImage::Format_RGB32), shown);
        QCOMPARE(got.dotsPerMeterX(), DotsPerMeterFor(128, PhysicalSizeTenthsMm(128, 96)));

        // A refused copy must leave the earlier clipboard content in place.
        clipboard->setText(QStringLiteral("kept"));
        QVERIFY(!CopyImageToClipboard(QImage(), 96, 96));
        QCOMPARE(clipboard->text(), QStringLiteral("kept"));
    }
};

// The clipboard needs a running application object, which this main creates before the slots run.
QTEST_MAIN(QtPictureTest)
#include "QtPictureTest.moc"
