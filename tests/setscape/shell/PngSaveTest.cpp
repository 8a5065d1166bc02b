// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's Save command writing PNG (offscreen, through the real frame
// and view): the file's suffix chooses the format, a PNG holds exactly the
// picture (read back by the tests' zlib-only decoder and compared with the
// literal grid; indexed colour, since it has few colours) and the
// clipboard's dots per metre, BMP stays as it was, the dialog offers PNG
// after BMP and its filter switches the default suffix, and a failed PNG
// save is reported in the system's words.
#include "output/ClipboardSize.h"
#include "output/QtPicture.h"
#include "setscape/FileDialog.h"
#include "setscape/SetscapeApp.h"
#include "testsupport/MessageBoxAnswerer.h"
#include "testsupport/PngReader.h"
#include "testsupport/ViewGridCheck.h"
#include "testsupport/ViewerFrameFixture.h"
#include "testsupport/ViewerTestMain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <set>
#include <vector>

namespace {

using namespace view_test;

std::vector<std::uint8_t> Bytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = file.readAll();
    return {b.begin(), b.end()};
}

const QStringList kPictureFilters{QStringLiteral("Bitmap files (*.bmp)"),
                                  QStringLiteral("PNG Files (*.png)"),
                                  QStringLiteral("All Files (*)")};

}  // namespace

class PngSaveTest : public QObject, public ViewerFrameFixture {
    Q_OBJECT

    std::vector<FileDialogRequest> m_requests;

    std::unique_ptr<CMainFrame> OpenRecordingFrame()
    {
        auto frame = OpenFrame();
        if (frame)
            frame->m_wndView.SetFileChooser([this](QWidget*, const FileDialogRequest& r) {
                m_requests.push_back(r);
                return m_answer;
            });
        return frame;
    }

    // A navigated picture: the full view, then one zoom in off centre, in
    // asymmetric colours with their high bytes set, so that a red/blue swap
    // or a lost byte shows.
    static void Navigate(CSetscapeView& view)
    {
        view.m_inColor = 0x7F123456;
        view.m_outColor = 0x80ABCDEF;
        UpdateColorSteps(view);
        const QPoint origin = view.PictureRect().topLeft();
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, origin + QPoint(5, 5));
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, origin + QPoint(301, 97));
    }

    void Save(CMainFrame& frame, const QString& answer)
    {
        m_answer = answer;
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        QTest::keyClick(&frame, Qt::Key_S, Qt::ControlModifier);
    }

private slots:
    void init() { m_requests.clear(); }

    void theSuffixChoosesTheFormat()
    {
        auto frame = OpenRecordingFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        Navigate(view);
        const std::vector<COLORREF> grid = LiteralGrid(StateOf(view));
        const int n = view.m_size;
        // Indexed while the picture has at most 256 colours, as this one.
        const std::set<COLORREF> colours(grid.begin(), grid.end());
        QVERIFY(colours.size() <= 256);
        const auto dpm = [n](int dpi) {
            return (std::uint32_t)DotsPerMeterFor(n, PhysicalSizeTenthsMm(n, dpi));
        };

        for (const char* name : {"p.png", "Q.PNG", "mixed.pNg"}) {
            Save(*frame, Path(QString::fromLatin1(name)));
            const PngImage png = ReadPng(Bytes(Path(QString::fromLatin1(name))));
            QCOMPARE(QString::fromStdString(png.info.problem), QString());
            QCOMPARE(png.info.width, (std::uint32_t)n);
            QCOMPARE(png.info.height, (std::uint32_t)n);
            QCOMPARE(png.info.colorType, 3);
            QCOMPARE(std::set<COLORREF>(png.info.palette.begin(), png.info.palette.end()), colours);
            QVERIFY(png.info.hasPhys);
            QCOMPARE(png.info.physX, dpm(view.logicalDpiX()));
            QCOMPARE(png.info.physY, dpm(view.logicalDpiY()));
            QCOMPARE(png.info.physUnit, 1);
            QCOMPARE(png.pixels.size(), grid.size());
            for (size_t i = 0; i < grid.size(); ++i)
                if (png.pixels[i] != grid[i])
                    QFAIL(qPrintable(QStringLiteral("%1: pixel (%2, %3)")
                                         .arg(QString::fromLatin1(name))
                                         .arg(i % n)
                                         .arg(i / n)));
        }

        // Every other name is BMP, byte for byte what the BMP save writes.
        QVERIFY(SavePictureAsBmp(view.m_bitmap, 0, 0, n, n, Path(QStringLiteral("ref.bmp")),
                                 view.m_force24 != 0));
        const std::vector<std::uint8_t> reference = Bytes(Path(QStringLiteral("ref.bmp")));
        QVERIFY(reference.size() > 54);
        for (const char* name : {"b.bmp", "b.png.bmp", "b.pngx", "noSuffix"}) {
            Save(*frame, Path(QString::fromLatin1(name)));
            QVERIFY2(Bytes(Path(QString::fromLatin1(name))) == reference, name);
        }

        QCOMPARE(m_requests.size(), size_t(7));
        for (const FileDialogRequest& r : m_requests) {
            QVERIFY(r.save);
            QCOMPARE(r.nameFilters, kPictureFilters);
            QCOMPARE(r.defaultSuffix, QStringLiteral("bmp"));
            QCOMPARE(SuffixForFilter(r, kPictureFilters[0]), QStringLiteral("bmp"));
            QCOMPARE(SuffixForFilter(r, kPictureFilters[1]), QStringLiteral("png"));
            QCOMPARE(SuffixForFilter(r, kPictureFilters[2]), QStringLiteral("bmp"));
        }
    }

    void aFailedPngSaveSaysWhy()
    {
        auto frame = OpenRecordingFrame();
        QVERIFY(frame);
        Navigate(frame->m_wndView);
        MessageBoxAnswerer answerer;
        Save(*frame, Path(QStringLiteral("none/x.png")));
        QCOMPARE(answerer.boxes.size(), size_t(1));
        QCOMPARE(answerer.boxes[0].text, Path(QStringLiteral("none/x.png")) +
                                             QStringLiteral(": No such file or directory"));
        QVERIFY(!QFile::exists(Path(QStringLiteral("none"))));
    }

    // Qt's own dialog set up for the picture: BMP selected with suffix bmp;
    // choosing PNG in the file type box makes a bare name a .png, choosing
    // BMP or All Files again gives .bmp.
    void thePngFilterSwitchesTheSuffix()
    {
        auto frame = OpenRecordingFrame();
        QVERIFY(frame);
        Navigate(frame->m_wndView);
        m_answer.clear();
        Save(*frame, QString());  // cancelled: only the request is kept
        QCOMPARE(m_requests.size(), size_t(1));
        const FileDialogRequest request = m_requests.front();

        const struct {
            int filter;  // the index chosen in the box; -1: none chosen
            const char* suffix;
        } cases[] = {{-1, "bmp"}, {1, "png"}, {0, "bmp"}, {1, "png"}, {2, "bmp"}};
        // A folder of its own, empty: the name field completes what it is
        // typed into from the files of the folder ("p" became "p.png" of
        // an earlier case when the folder's listing came in while typing).
        const QTemporaryDir empty;
        QVERIFY(empty.isValid());
        for (const auto& c : cases) {
            QFileDialog dialog(frame.get());
            // A watchdog: a modal window that opens on the way (a question the
            // test does not expect) is rejected after 20 s, so the case fails
            // instead of waiting for ever.
            QTimer watchdog;
            watchdog.setSingleShot(true);
            QObject::connect(&watchdog, &QTimer::timeout, [] {
                if (QWidget* modal = QApplication::activeModalWidget())
                    if (auto* box = qobject_cast<QDialog*>(modal))
                        box->reject();
            });
            watchdog.start(20000);
            ConfigureFileDialog(dialog, request);
            dialog.setDirectory(empty.path());
            dialog.open();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QCOMPARE(dialog.selectedNameFilter(), kPictureFilters[0]);
            auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            QVERIFY(types);
            QCOMPARE(types->count(), 3);
            if (c.filter >= 0) {
                // As the user picks it: the box's popup, then the entry.
                types->setFocus();
                types->showPopup();
                QTRY_VERIFY(types->view()->isVisible());
                types->view()->setCurrentIndex(types->model()->index(c.filter, 0));
                QTest::keyClick(types->view(), Qt::Key_Return);
                QTRY_COMPARE(dialog.selectedNameFilter(), kPictureFilters[c.filter]);
            }
            QCOMPARE(dialog.defaultSuffix(), QString::fromLatin1(c.suffix));
            auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            QTest::keyClicks(edit, QStringLiteral("pic"));
            QTest::keyClick(edit, Qt::Key_Return);
            QTRY_VERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(dialog.selectedFiles().value(0),
                     empty.filePath(QStringLiteral("pic.") + QString::fromLatin1(c.suffix)));
        }
    }
};

int main(int argc, char** argv)
{
    return RunViewerTest<PngSaveTest>(argc, argv, "filecmds-png-tests");
}

#include "PngSaveTest.moc"
