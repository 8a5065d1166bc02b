// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's file commands through its real frame and view (offscreen):
// spots, BMP export and the clipboard, reached by their keys, with the
// settings from a real settings file, every picture checked against the
// engine's literal grid, every BMP read back by an independent reader and
// every message box read and answered from a timer.
#include "engine/Grid.h"
#include "engine/SpotRecord.h"
#include "output/ClipboardSize.h"
#include "output/SpotFile.h"
#include "setscape/CommandIds.h"
#include "setscape/FileDialog.h"
#include "setscape/MainFrame.h"
#include "setscape/SetscapeApp.h"
#include "setscape/SetscapeView.h"
#include "testsupport/BmpReader.h"
#include "testsupport/MessageBoxAnswerer.h"

#include "testsupport/ViewGridCheck.h"
#include "testsupport/ViewerFrame.h"
#include "testsupport/ViewerTestMain.h"
#include <QAbstractButton>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <bit>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace view_test;

// Asymmetric colours with their high bytes set, for the settings and for
// the spots, so that a red/blue swap or a lost high byte shows.
constexpr COLORREF kStoredIn = 0x7F123456;
constexpr COLORREF kStoredOut = 0x80ABCDEF;

// A spot that differs from the stored settings in all six values.
SpotRecord TestSpot()
{
    SpotRecord r;
    r.scale = 0.0625;
    r.centerX = -0.7453;
    r.centerY = 0.1127;
    r.inColor = 0x01A0B0C0;
    r.outColor = 0xFE1F8F3F;
    r.maxIter = 90;
    return r;
}

struct StoredSettings {
    quint32 force24 = 1;
    quint32 maxIter = 60;
    quint32 windowSize = 400;
};

QByteArray FileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

void WriteSettingsFile(const StoredSettings& s)
{
    WriteViewerSettings(
        QStringLiteral("[General]\nIn%20Color=%1\nOut%20Color=%2\nForce%2024-bit=%3\n"
                       "Zoom%20Rate=3\nMax%20Iterations=%4\nWindow%20Size=%5\n")
            .arg(kStoredIn)
            .arg(kStoredOut)
            .arg(s.force24)
            .arg(s.maxIter)
            .arg(s.windowSize)
            .toLatin1());
}

QByteArray SpotBytesOf(const SpotRecord& r)
{
    const SpotBytes b = EncodeSpotRecord(r);
    return QByteArray(reinterpret_cast<const char*>(b.data()), (qsizetype)b.size());
}

// Empty when the two states agree bit for bit in every value a command
// could touch; otherwise the first difference.
QString CompareStates(const RenderState& got, const RenderState& want)
{
    const struct {
        const char* name;
        double a, b;
    } doubles[] = {
        {"m_scale", got.m_scale, want.m_scale},       {"m_centerX", got.m_centerX, want.m_centerX},
        {"m_centerY", got.m_centerY, want.m_centerY}, {"m_stepR", got.m_stepR, want.m_stepR},
        {"m_stepG", got.m_stepG, want.m_stepG},       {"m_stepB", got.m_stepB, want.m_stepB}};
    for (const auto& d : doubles)
        if (!SameBits(d.a, d.b))
            return QStringLiteral("%1: %2, expected %3").arg(d.name).arg(d.a).arg(d.b);
    const struct {
        const char* name;
        qint64 a, b;
    } ints[] = {{"m_inColor", got.m_inColor, want.m_inColor},
                {"m_outColor", got.m_outColor, want.m_outColor},
                {"m_maxIter", got.m_maxIter, want.m_maxIter},
                {"m_size", got.m_size, want.m_size},
                {"m_halfSize", got.m_halfSize, want.m_halfSize},
                {"m_zoomRate", got.m_zoomRate, want.m_zoomRate},
                {"m_force24", got.m_force24, want.m_force24},
                {"m_noPicture", got.m_noPicture, want.m_noPicture}};
    for (const auto& i : ints)
        if (i.a != i.b)
            return QStringLiteral("%1: %2, expected %3").arg(i.name).arg(i.a).arg(i.b);
    return {};
}

// The picture in the view's bitmap and as the view draws it both show the
// literal grid of the view's state.
QString PictureShowsState(CSetscapeView& view)
{
    const auto grid = LiteralGrid(StateOf(view));
    QString diff = CompareWithGrid(view.m_bitmap, QPoint(0, 0), grid, view.m_size);
    if (!diff.isEmpty())
        return QStringLiteral("m_bitmap: ") + diff;
    diff =
        CompareWithGrid(view.grab(view.PictureRect()).toImage(), QPoint(0, 0), grid, view.m_size);
    return diff.isEmpty() ? diff : QStringLiteral("drawn: ") + diff;
}

// Runs the given steps on the modal windows that become active, one step
// each time the active modal window changes, from queued calls so that a
// step may open a further modal window. After 20 s every modal window is
// closed, so a test cannot hang; `timedOut` tells.
class ModalDriver : public QObject {
public:
    using Step = std::function<void(QWidget* modal)>;
    explicit ModalDriver(std::vector<Step> steps) : m_steps(std::move(steps))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (m_clock.elapsed() > 20000) {
                timedOut = true;
                if (modal)
                    modal->close();
                return;
            }
            if (!modal || modal == m_seen)
                return;
            m_seen = modal;
            if (m_next >= m_steps.size()) {
                ++unexpected;
                modal->close();
                return;
            }
            QPointer<QWidget> target(modal);
            Step step = m_steps[m_next++];
            QTimer::singleShot(0, this, [target, step] {
                if (target)
                    step(target);
            });
        });
        m_clock.start();
        m_timer.start(20);
    }

    bool done() const { return m_next == m_steps.size(); }
    bool timedOut = false;
    int unexpected = 0;

private:
    std::vector<Step> m_steps;
    size_t m_next = 0;
    QPointer<QWidget> m_seen;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

// Types `name` into a Qt file dialog's file name field and presses Enter.
void TypeFileName(QWidget* modal, const QString& dir, const QString& name)
{
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog)
        return;
    dialog->setDirectory(dir);
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!edit)
        return;
    edit->clear();
    QTest::keyClicks(edit, name);
    QTest::keyClick(edit, Qt::Key_Return);
}

// What a file dialog showed when it opened.
struct SeenDialog {
    bool isFileDialog = false;
    bool qtsOwn = false;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::ExistingFile;
    bool confirmsOverwrite = false;
    QString defaultSuffix;
    QStringList nameFilters;
    QString selectedFilter;
    QString initialName;
    bool ownedByTheFrame = false;
};

SeenDialog Inspect(QWidget* modal, QWidget* frame)
{
    SeenDialog seen;
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog)
        return seen;
    seen.isFileDialog = true;
    seen.qtsOwn = dialog->testOption(QFileDialog::DontUseNativeDialog);
    seen.acceptMode = dialog->acceptMode();
    seen.fileMode = dialog->fileMode();
    seen.confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
    seen.defaultSuffix = dialog->defaultSuffix();
    seen.nameFilters = dialog->nameFilters();
    seen.selectedFilter = dialog->selectedNameFilter();
    if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        seen.initialName = edit->text();
    seen.ownedByTheFrame = dialog->parentWidget() && dialog->parentWidget()->window() == frame;
    return seen;
}

const QStringList kSpotFilters{QStringLiteral("Spots (*.spt)"), QStringLiteral("All Files (*)"),
                               QStringLiteral("Text Spots (*.spx)")};
const QStringList kBmpFilters{QStringLiteral("Bitmap files (*.bmp)"),
                              QStringLiteral("PNG Files (*.png)"), QStringLiteral("All Files (*)")};

// Limits the size of files this process may write while it lives, so that
// a write fails with EFBIG ("File too large") as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

}  // namespace

class FileCommandsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_answer;  // the path the chooser gives; empty: cancelled
    std::vector<FileDialogRequest> m_requests;

    QString Path(const QString& name) const { return m_dir->filePath(name); }

    // A shown, active frame whose view takes its paths from the test.
    std::unique_ptr<CMainFrame> OpenFrame()
    {
        auto frame = std::make_unique<CMainFrame>();
        frame->m_wndView.SetFileChooser([this](QWidget* owner, const FileDialogRequest& r) {
            if (owner != nullptr)
                m_requests.push_back(r);
            return m_answer;
        });
        frame->show();
        frame->activateWindow();
        if (!QTest::qWaitForWindowActive(frame.get()))
            return nullptr;
        return frame;
    }

    // The command's key, with `answer` as the dialog's result.
    void Press(CMainFrame& frame, QKeyCombination key, const QString& answer)
    {
        m_answer = answer;
        PressKey(frame, key);
    }

    // A key pressed in the frame, made active first: a dialog or message
    // box that closed may have left no window active, and shortcuts only
    // reach an active window.
    static void PressKey(CMainFrame& frame, QKeyCombination key)
    {
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        QTest::keyClick(&frame, key.key(), key.keyboardModifiers());
    }

    // A picture of a navigated view: a first click draws the full view,
    // the second zooms in.
    void Navigate(CSetscapeView& view)
    {
        const QPoint origin = view.PictureRect().topLeft();
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, origin + QPoint(5, 5));
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, origin + QPoint(301, 97));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_requests.clear();
        m_answer.clear();
        WriteSettingsFile({});
    }

    void cleanup() { m_dir.reset(); }

    // Load Spot before any picture: drawn at once, the no-picture state
    // ends, and the settings file is never written.
    void loadSpotBeforeTheFirstRender()
    {
        const QByteArray settingsBefore = FileContent(ViewerSettingsPath());
        const QDateTime settingsTime = QFileInfo(ViewerSettingsPath()).lastModified();
        const SpotRecord spot = TestSpot();
        WriteFile(Path("place.spt"), SpotBytesOf(spot));
        QApplication::clipboard()->setText(QStringLiteral("before"));
        {
            auto frame = OpenFrame();
            QVERIFY(frame);
            CSetscapeView& view = frame->m_wndView;
            QSignalSpy renders(&view, &CSetscapeView::commandStatesChanged);
            const int needPicture[] = {ID_FILE_SAVEBMP, ID_FILE_COPY, ID_FILE_SAVESPOT};
            for (int id : needPicture)
                QVERIFY(!frame->Action(id)->isEnabled());
            QVERIFY(frame->Action(ID_FILE_LOADSPOT)->isEnabled());

            // Their keys do nothing yet.
            Press(*frame, Qt::CTRL | Qt::Key_S, Path("no.bmp"));
            Press(*frame, Qt::CTRL | Qt::Key_C, {});
            Press(*frame, QKeyCombination(Qt::Key_F7), Path("no.spt"));
            QVERIFY(m_requests.empty());
            QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));

            RenderState expected = StateOf(view);
            ApplySpotRecord(expected, spot);
            expected.m_noPicture = false;
            Press(*frame, QKeyCombination(Qt::Key_F8), Path("place.spt"));
            QCOMPARE(m_requests.size(), size_t(1));
            QVERIFY(!m_requests[0].save);
            QCOMPARE(m_requests[0].defaultSuffix, QStringLiteral("spt"));
            QCOMPARE(m_requests[0].nameFilters, kSpotFilters);

            QCOMPARE(renders.count(), 1);
            QCOMPARE(CompareStates(StateOf(view), expected), QString());
            QCOMPARE(view.m_inColor, spot.inColor);  // all 32 bits
            QCOMPARE(PictureShowsState(view), QString());
            for (int id : needPicture)
                QVERIFY(frame->Action(id)->isEnabled());
        }
        // The frame and its view are gone: nothing was written on the way.
        QCOMPARE(FileContent(ViewerSettingsPath()), settingsBefore);
        QCOMPARE(QFileInfo(ViewerSettingsPath()).lastModified(), settingsTime);
        QCOMPARE(FileContent(Path("place.spt")), SpotBytesOf(spot));
    }

    // A spot with a limit of 0 draws only its Out Color; one of 41 bytes
    // loads from its first 40.
    void loadSpotEdgeFiles()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        SpotRecord spot = TestSpot();
        spot.maxIter = 0;
        WriteFile(Path("zero.spt"), SpotBytesOf(spot) + QByteArray("!"));
        Press(*frame, QKeyCombination(Qt::Key_F8), Path("zero.spt"));
        QCOMPARE(view.m_maxIter, 0);
        QCOMPARE(view.m_outColor, spot.outColor);
        const std::vector<COLORREF> outOnly((size_t)view.m_size * view.m_size,
                                            spot.outColor & 0xFFFFFF);
        QCOMPARE(CompareWithGrid(view.m_bitmap, QPoint(0, 0), outOnly, view.m_size), QString());
        QCOMPARE(PictureShowsState(view), QString());
    }

    void badSpotFilesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("content");  // "<dir>", "<missing>", "<denied>" or bytes
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("osText");  // empty: the invalid-spot message
        QTest::newRow("empty file") << QByteArray() << (int)QMessageBox::Critical << QString();
        QTest::newRow("39 bytes") << SpotBytesOf(TestSpot()).left(39) << (int)QMessageBox::Critical
                                  << QString();
        QTest::newRow("missing file") << QByteArray("<missing>") << (int)QMessageBox::Warning
                                      << QString::fromLocal8Bit(std::strerror(ENOENT));
        QTest::newRow("a directory") << QByteArray("<dir>") << (int)QMessageBox::Warning
                                     << QString::fromLocal8Bit(std::strerror(EISDIR));
        // Root reads any file whatever its mode.
        if (geteuid() != 0)
            QTest::newRow("no read permission")
                << QByteArray("<denied>") << (int)QMessageBox::Warning
                << QString::fromLocal8Bit(std::strerror(EACCES));
    }

    // Before a picture and after one: the message, and the state, the
    // picture and the command states exactly as they were.
    void badSpotFilesChangeNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, icon);
        QFETCH(QString, osText);
        const QString path = Path("bad.spt");
        if (content == "<dir>") {
            QVERIFY(QDir().mkpath(path));
        } else if (content == "<denied>") {
            WriteFile(path, SpotBytesOf(TestSpot()));
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        } else if (content != "<missing>") {
            WriteFile(path, content);
        }
        const QString expectedText = osText.isEmpty()
                                         ? QStringLiteral("The file does not appear to be a valid "
                                                          "Spot file.")
                                         : path + QStringLiteral(": ") + osText;

        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        QSignalSpy renders(&view, &CSetscapeView::commandStatesChanged);
        for (const bool withPicture : {false, true}) {
            if (withPicture)
                Navigate(view);
            const RenderState before = StateOf(view);
            const QImage pictureBefore = view.m_bitmap.copy();
            const int rendersBefore = renders.count();
            MessageBoxAnswerer answerer(OtherModals::CloseAndCount);
            Press(*frame, QKeyCombination(Qt::Key_F8), path);
            QCOMPARE(answerer.boxes.size(), size_t(1));
            QCOMPARE(answerer.unexpected, 0);
            QCOMPARE((int)answerer.boxes[0].icon, icon);
            QCOMPARE(answerer.boxes[0].title, QStringLiteral("Setscape"));
            QCOMPARE(answerer.boxes[0].text, expectedText);
            QCOMPARE(CompareStates(StateOf(view), before), QString());
            QVERIFY(view.m_bitmap == pictureBefore);
            QCOMPARE(renders.count(), rendersBefore);
            QCOMPARE(frame->Action(ID_FILE_SAVESPOT)->isEnabled(), withPicture);
        }
    }

    // Save Spot writes the 40 bytes of the state and changes nothing; Load
    // Spot of that file brings back the same values and the same picture.
    void saveSpotThenLoadSpot()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        QSignalSpy renders(&view, &CSetscapeView::commandStatesChanged);
        Navigate(view);
        const RenderState saved = StateOf(view);
        const QImage savedPicture = view.m_bitmap.copy();
        QCOMPARE(renders.count(), 2);

        WriteFile(Path("place.spt"), QByteArray(100, 'x'));  // replaced whole
        Press(*frame, QKeyCombination(Qt::Key_F7), Path("place.spt"));
        QCOMPARE(m_requests.size(), size_t(1));
        QVERIFY(m_requests[0].save);
        QCOMPARE(m_requests[0].defaultSuffix, QStringLiteral("spt"));
        QCOMPARE(m_requests[0].nameFilters, kSpotFilters);
        QCOMPARE(FileContent(Path("place.spt")), SpotBytesOf(SpotRecordFrom(saved)));
        QCOMPARE(renders.count(), 2);
        QCOMPARE(CompareStates(StateOf(view), saved), QString());

        // Cancelled dialogs do nothing.
        Press(*frame, QKeyCombination(Qt::Key_F7), {});
        Press(*frame, QKeyCombination(Qt::Key_F8), {});
        QCOMPARE(renders.count(), 2);

        PressKey(*frame, Qt::CTRL | Qt::Key_R);
        QVERIFY(!SameBits(view.m_scale, saved.m_scale));
        Press(*frame, QKeyCombination(Qt::Key_F8), Path("place.spt"));
        QCOMPARE(renders.count(), 4);
        QCOMPARE(CompareStates(StateOf(view), saved), QString());
        QVERIFY(view.m_bitmap == savedPicture);
        QCOMPARE(PictureShowsState(view), QString());
    }

    void saveBmpWritesThePicture_data()
    {
        QTest::addColumn<quint32>("force24");
        QTest::addColumn<quint32>("size");
        QTest::addColumn<int>("bits");
        QTest::newRow("Force 24-bit on") << 1u << 400u << 24;
        QTest::newRow("Force 24-bit off") << 0u << 400u << 32;
        QTest::newRow("Force 24-bit 7 is on") << 7u << 400u << 24;
        QTest::newRow("129 pixels, rows filled out") << 1u << 129u << 24;
    }

    // Ctrl+S writes the off-screen picture; an existing file is replaced.
    void saveBmpWritesThePicture()
    {
        QFETCH(quint32, force24);
        QFETCH(quint32, size);
        QFETCH(int, bits);
        WriteSettingsFile({force24, 60, size});
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        Navigate(view);
        const RenderState before = StateOf(view);
        WriteFile(Path("picture.bmp"), QByteArray(10, 'x'));
        Press(*frame, Qt::CTRL | Qt::Key_S, Path("picture.bmp"));
        QCOMPARE(m_requests.size(), size_t(1));
        QVERIFY(m_requests[0].save);
        QCOMPARE(m_requests[0].defaultSuffix, QStringLiteral("bmp"));
        QCOMPARE(m_requests[0].nameFilters, kBmpFilters);
        QCOMPARE(CompareStates(StateOf(view), before), QString());

        const QByteArray bytes = FileContent(Path("picture.bmp"));
        const BmpImage bmp = ParseBmp(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        QCOMPARE(QString::fromStdString(bmp.problem), QString());
        QCOMPARE(bmp.bfType, std::uint16_t(0x4D42));
        QCOMPARE(bmp.bfOffBits, 54u);
        QCOMPARE(bmp.biWidth, (std::int32_t)size);
        QCOMPARE(bmp.biHeight, (std::int32_t)size);
        QCOMPARE((int)bmp.biBitCount, bits);
        QCOMPARE(bmp.biSizeImage, (quint32)bytes.size() - 54);
        const std::vector<COLORREF> grid = LiteralGrid(before);
        QCOMPARE(bmp.pixels.size(), grid.size());
        for (size_t i = 0; i < grid.size(); ++i)
            if (bmp.pixels[i] != (grid[i] & 0xFFFFFF))
                QFAIL(qPrintable(QStringLiteral("pixel %1 of the file: %2, expected %3")
                                     .arg(i)
                                     .arg(bmp.pixels[i], 6, 16)
                                     .arg(grid[i], 6, 16)));
    }

    void failedSavesKeepTheOldFile_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("target");  // relative to the test's folder
        QTest::addColumn<bool>("limitSize");  // writes fail with "File too large"
        QTest::addColumn<int>("error");
        QTest::newRow("BMP onto a folder")
            << ID_FILE_SAVEBMP << QStringLiteral("folder") << false << EISDIR;
        QTest::newRow("BMP into a missing folder")
            << ID_FILE_SAVEBMP << QStringLiteral("missing/picture.bmp") << false << ENOENT;
        QTest::newRow("BMP over a file, disk full")
            << ID_FILE_SAVEBMP << QStringLiteral("old.file") << true << EFBIG;
        QTest::newRow("spot over a file, disk full")
            << ID_FILE_SAVESPOT << QStringLiteral("old.file") << true << EFBIG;
        QTest::newRow("spot into a file as if a folder")
            << ID_FILE_SAVESPOT << QStringLiteral("old.file/place.spt") << false << ENOTDIR;
    }

    // The system's words in a message box; the old file, the folder, the
    // state and the picture as they were; no stray temporary file.
    void failedSavesKeepTheOldFile()
    {
        QFETCH(int, command);
        QFETCH(QString, target);
        QFETCH(bool, limitSize);
        QFETCH(int, error);
        const QByteArray old(1000, 'o');
        WriteFile(Path("old.file"), old);
        QVERIFY(QDir().mkpath(Path("folder")));
        WriteFile(Path("folder/inside"), old);

        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        Navigate(view);
        const RenderState before = StateOf(view);
        const QImage pictureBefore = view.m_bitmap.copy();
        QSignalSpy renders(&view, &CSetscapeView::commandStatesChanged);
        MessageBoxAnswerer answerer(OtherModals::CloseAndCount);
        {
            const std::unique_ptr<FileSizeLimit> limit(limitSize ? new FileSizeLimit(16) : nullptr);
            Press(*frame,
                  command == ID_FILE_SAVEBMP ? Qt::CTRL | Qt::Key_S : QKeyCombination(Qt::Key_F7),
                  Path(target));
        }
        QCOMPARE(m_requests.size(), size_t(1));
        QCOMPARE(answerer.boxes.size(), size_t(1));
        QCOMPARE(answerer.unexpected, 0);
        QCOMPARE(answerer.boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(answerer.boxes[0].title, QStringLiteral("Setscape"));
        QCOMPARE(answerer.boxes[0].text, Path(target) + QStringLiteral(": ") +
                                             QString::fromLocal8Bit(std::strerror(error)));
        QCOMPARE(FileContent(Path("old.file")), old);
        QCOMPARE(FileContent(Path("folder/inside")), old);
        QCOMPARE(
            QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"folder", "old.file"}));
        QCOMPARE(CompareStates(StateOf(view), before), QString());
        QVERIFY(view.m_bitmap == pictureBefore);
        QCOMPARE(renders.count(), 0);
    }

    // Ctrl+C: the picture as the window shows it, with its physical size
    // as dots per metre.
    void copyPutsThePictureShownOnTheClipboard()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        Navigate(view);
        const RenderState before = StateOf(view);
        QApplication::clipboard()->setText(QStringLiteral("before"));
        Press(*frame, Qt::CTRL | Qt::Key_C, {});
        QVERIFY(m_requests.empty());
        const QImage copied = QApplication::clipboard()->image();
        QCOMPARE(copied.size(), QSize(400, 400));
        QCOMPARE(CompareWithGrid(copied, QPoint(0, 0), LiteralGrid(before), 400), QString());
        QVERIFY(copied.convertToFormat(QImage::Format_RGB32) ==
                view.grab(view.PictureRect()).toImage().convertToFormat(QImage::Format_RGB32));
        const int dpiX = view.logicalDpiX(), dpiY = view.logicalDpiY();
        QVERIFY(dpiX > 0 && dpiY > 0);
        QCOMPARE(copied.dotsPerMeterX(), DotsPerMeterFor(400, PhysicalSizeTenthsMm(400, dpiX)));
        QCOMPARE(copied.dotsPerMeterY(), DotsPerMeterFor(400, PhysicalSizeTenthsMm(400, dpiY)));
        QCOMPARE(CompareStates(StateOf(view), before), QString());
    }

    // The commands with Qt's real file dialog, typed into: the filters,
    // the default suffix on save and on open, and the question before an
    // existing file is replaced, answered No and then Yes.
    void realFileDialogs()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        view.SetFileChooser({});
        Navigate(view);
        const RenderState first = StateOf(view);
        const QString dir = m_dir->path();
        std::vector<SeenDialog> seen;
        QString question;
        auto inspect = [&](QWidget* modal) { seen.push_back(Inspect(modal, frame.get())); };
        auto type = [&](const QString& name) {
            return [&, name](QWidget* modal) {
                inspect(modal);
                TypeFileName(modal, dir, name);
            };
        };
        auto answer = [&](QMessageBox::StandardButton button) {
            return [&, button](QWidget* modal) {
                if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                    question = box->text();
                    box->button(button)->click();
                }
            };
        };
        auto cancel = [](QWidget* modal) { modal->close(); };

        {  // A new file, its name typed without the suffix.
            ModalDriver driver({type(QStringLiteral("place"))});
            PressKey(*frame, QKeyCombination(Qt::Key_F7));
            QVERIFY(driver.done() && !driver.timedOut && driver.unexpected == 0);
        }
        QCOMPARE(FileContent(Path("place.spt")), SpotBytesOf(SpotRecordFrom(first)));

        PressKey(*frame, Qt::CTRL | Qt::Key_R);
        const RenderState second = StateOf(view);
        {  // The same name again: No keeps the old file, the dialog stays.
            ModalDriver driver({type(QStringLiteral("place")), answer(QMessageBox::No), cancel});
            PressKey(*frame, QKeyCombination(Qt::Key_F7));
            QVERIFY(driver.done() && !driver.timedOut && driver.unexpected == 0);
        }
        QVERIFY2(question.contains(QStringLiteral("place.spt")), qPrintable(question));
        QCOMPARE(FileContent(Path("place.spt")), SpotBytesOf(SpotRecordFrom(first)));
        {  // Yes replaces it.
            question.clear();
            ModalDriver driver({type(QStringLiteral("place.spt")), answer(QMessageBox::Yes)});
            PressKey(*frame, QKeyCombination(Qt::Key_F7));
            QVERIFY(driver.done() && !driver.timedOut && driver.unexpected == 0);
        }
        QVERIFY(!question.isEmpty());
        QCOMPARE(FileContent(Path("place.spt")), SpotBytesOf(SpotRecordFrom(second)));

        // Open: a name without the suffix finds the spot file.
        WriteFile(Path("place.spt"), SpotBytesOf(TestSpot()));
        {
            ModalDriver driver({type(QStringLiteral("place"))});
            PressKey(*frame, QKeyCombination(Qt::Key_F8));
            QVERIFY(driver.done() && !driver.timedOut && driver.unexpected == 0);
        }
        RenderState loaded = second;
        ApplySpotRecord(loaded, TestSpot());
        QCOMPARE(CompareStates(StateOf(view), loaded), QString());
        QCOMPARE(PictureShowsState(view), QString());

        {  // Save as BMP.
            ModalDriver driver({type(QStringLiteral("picture"))});
            PressKey(*frame, Qt::CTRL | Qt::Key_S);
            QVERIFY(driver.done() && !driver.timedOut && driver.unexpected == 0);
        }
        const QByteArray bmp = FileContent(Path("picture.bmp"));
        QCOMPARE(bmp.size(), 54 + 400 * 400 * 3);
        QVERIFY(bmp.startsWith("BM"));

        QCOMPARE(seen.size(), size_t(5));
        const struct {
            QFileDialog::AcceptMode mode;
            const QStringList* filters;
            const char* suffix;
        } expected[] = {{QFileDialog::AcceptSave, &kSpotFilters, "spt"},
                        {QFileDialog::AcceptSave, &kSpotFilters, "spt"},
                        {QFileDialog::AcceptSave, &kSpotFilters, "spt"},
                        {QFileDialog::AcceptOpen, &kSpotFilters, "spt"},
                        {QFileDialog::AcceptSave, &kBmpFilters, "bmp"}};
        for (size_t i = 0; i < seen.size(); ++i) {
            const SeenDialog& s = seen[i];
            QVERIFY(s.isFileDialog);
            QVERIFY(s.qtsOwn);
            QVERIFY(s.ownedByTheFrame);
            QCOMPARE(s.acceptMode, expected[i].mode);
            QCOMPARE(s.fileMode, QFileDialog::AnyFile);
            QCOMPARE(s.nameFilters, *expected[i].filters);
            QCOMPARE(s.selectedFilter, expected[i].filters->front());
            QCOMPARE(s.defaultSuffix, QString::fromLatin1(expected[i].suffix));
            QCOMPARE(s.initialName, QString());
            if (s.acceptMode == QFileDialog::AcceptSave)
                QVERIFY(s.confirmsOverwrite);
        }
    }
};

int main(int argc, char** argv)
{
    return RunViewerTest<FileCommandsTest>(argc, argv, "filecmds-tests");
}

#include "FileCommandsTest.moc"
