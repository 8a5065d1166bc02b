// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer as a Wayland client of weston at the output's scale (run through
// tests/support/weston-session.sh --scale=N): releases of each button and
// wheel notches both ways, made with real pointer input from xdotool at
// device pixels of the picture, give the position the same pixels give at
// ratio 1, byte for byte in the spot record; presses on the edge around the
// picture do nothing; and the output shows the picture one picture pixel to
// one device pixel. Where the window is on the output comes from pictures of
// the output taken with weston-screenshooter (a client cannot know it).
#include "engine/Navigation.h"
#include "engine/SpotRecord.h"
#include "setscape/MainFrame.h"
#include "setscape/SetscapeView.h"

#include "testsupport/ViewGridCheck.h"
#include "testsupport/ViewerFrame.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {

using namespace view_test;

constexpr int kSize = 256;
constexpr int kLast = kSize - 1;
// The picture's colour while it is looked for: nothing else on the output
// shows it.
constexpr QRgb kMarker = 0xFF13579Bu;

bool Run(const QString& program, const QStringList& args, const QString& dir = {})
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    if (!dir.isEmpty())
        process.setWorkingDirectory(dir);
    process.start(program, args);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool Xdo(const QStringList& args)
{
    return Run(QStringLiteral("xdotool"), args);
}

// A picture of weston's whole output, in its device pixels; null on failure.
QImage OutputPicture()
{
    QTemporaryDir dir;
    if (!Run(QStringLiteral("weston-screenshooter"), {}, dir.path()))
        return {};
    const QStringList files = QDir(dir.path()).entryList({"*.png"}, QDir::Files);
    if (files.size() != 1)
        return {};
    return QImage(dir.filePath(files.first())).convertToFormat(QImage::Format_RGB32);
}

// The top-left device pixel of a kSize square of the marker colour whose
// left, top, right and bottom neighbours are not the marker.
std::optional<QPoint> FindMarkedSquare(const QImage& img)
{
    const auto marked = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < img.width() && y < img.height() &&
               (img.pixel(x, y) | 0xFF000000u) == kMarker;
    };
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (marked(x, y) && !marked(x - 1, y) && !marked(x, y - 1) &&
                marked(x + kLast, y + kLast) && !marked(x + kSize, y) && !marked(x, y + kSize))
                return QPoint(x, y);
    return std::nullopt;
}

// Empty when `shot`, from `at` on, shows `picture` pixel for pixel;
// otherwise the first difference.
QString CompareShown(const QImage& shot, QPoint at, const QImage& picture)
{
    if (shot.isNull())
        return QStringLiteral("no picture of the output");
    if (!shot.rect().contains(QRect(at, picture.size())))
        return QStringLiteral("the picture is not inside the output");
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb got = shot.pixel(at.x() + x, at.y() + y) | 0xFF000000u;
            const QRgb want = picture.pixel(x, y) | 0xFF000000u;
            if (got != want)
                return QStringLiteral("device pixel (%1, %2) of the picture: %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(got, 8, 16, QLatin1Char('0'))
                    .arg(want, 8, 16, QLatin1Char('0'));
        }
    return {};
}

enum class Input { Left, Right, Middle, WheelAway, WheelToward };

struct Step {
    const char* name;
    Input input;
    int x, y;  // device pixels from the picture's first one
    bool onPicture;
};

// After a first click that draws the full view: each button and both wheel
// directions, on the picture's first and last rows and columns and at odd
// device pixels, which are half-way through a point at ratio 2; and presses
// on the edge one device pixel outside the picture, which do nothing.
const Step kSteps[] = {
    {"left, even pixels", Input::Left, 150, 200, true},
    {"left, odd pixels", Input::Left, 17, 231, true},
    {"right, last column, first row", Input::Left, kLast, 0, true},
    {"middle, first column, last row", Input::Middle, 0, kLast, true},
    {"left, one pixel left of the picture", Input::Left, -1, 10, false},
    {"notch away, odd pixels", Input::WheelAway, 129, 127, true},
    {"notch toward, last pixel", Input::WheelToward, kLast, kLast, true},
    {"left, one pixel below the picture", Input::Left, 10, kSize, false},
    {"right, odd pixels", Input::Right, 128, 129, true},
    {"left, first pixel", Input::Left, 0, 0, true},
    {"notch away, first row, odd column", Input::WheelAway, 1, 0, true},
    {"notch toward, first column, odd row", Input::WheelToward, 0, 1, true},
    {"notch away, one pixel right of the picture", Input::WheelAway, kSize, 40, false},
    {"middle, odd pixels", Input::Middle, 77, 3, true},
    {"left, last row, odd column", Input::Left, 201, kLast, true},
    {"notch away, last column", Input::WheelAway, kLast, 64, true},
};

// The ratio-1 arithmetic of a step at its pixel.
void ApplyStep(RenderState& state, const Step& step)
{
    switch (step.input) {
    case Input::Left: ApplyClick(state, MouseButton::Left, step.x, step.y); break;
    case Input::Right: ApplyClick(state, MouseButton::Right, step.x, step.y); break;
    case Input::Middle: ApplyClick(state, MouseButton::Middle, step.x, step.y); break;
    case Input::WheelAway: ApplyWheelNotch(state, WheelNotch::Away, step.x, step.y); break;
    case Input::WheelToward: ApplyWheelNotch(state, WheelNotch::Toward, step.x, step.y); break;
    }
}

// The X button of a step: wheel notches are buttons 4 (away) and 5.
QString XButton(Input input)
{
    switch (input) {
    case Input::Left: return QStringLiteral("1");
    case Input::Middle: return QStringLiteral("2");
    case Input::Right: return QStringLiteral("3");
    case Input::WheelAway: return QStringLiteral("4");
    case Input::WheelToward: return QStringLiteral("5");
    }
    return {};
}

QByteArray SpotOf(const RenderState& state)
{
    const SpotBytes bytes = EncodeSpotRecord(SpotRecordFrom(state));
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), (qsizetype)bytes.size());
}

// Where, near the step's pixel, the step made from `before` gives `got`: a
// clue to a wrong spot.
QString WhereItWasMade(const RenderState& before, const Step& step, const QByteArray& got)
{
    for (int dy = -8; dy <= 8; ++dy)
        for (int dx = -8; dx <= 8; ++dx) {
            RenderState state = before;
            ApplyStep(state, Step{step.name, step.input, step.x + dx, step.y + dy, true});
            if (SpotOf(state) == got)
                return QStringLiteral("made at (%1, %2)").arg(step.x + dx).arg(step.y + dy);
        }
    return QStringLiteral("made more than 8 pixels away");
}

}  // namespace

class ViewerWaylandScaleTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir config;
    int scale = 1;
    std::unique_ptr<CMainFrame> frame;
    QPoint pictureOnOutput;  // the picture's first device pixel on the output
    QSize outputSize;        // in device pixels

    // `input` made with the X pointer at device pixel `p` of the picture.
    bool Make(Input input, QPoint p)
    {
        const QPoint at = pictureOnOutput + p;
        return Xdo({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}) &&
               Xdo({"click", XButton(input)});
    }

    // Where the picture is on the output: its pixels, black before the first
    // render, painted in the marker colour and looked for in pictures of the
    // output.
    bool FindPicture(CSetscapeView& view)
    {
        view.m_bitmap.fill(kMarker);
        view.repaint();
        std::optional<QPoint> found;
        (void)QTest::qWaitFor(
            [&] {
                found = FindMarkedSquare(OutputPicture());
                return found.has_value();
            },
            20000);
        view.m_bitmap.fill(Qt::black);
        view.repaint();
        if (found)
            pictureOnOutput = *found;
        return found.has_value();
    }

    // Waits until the output shows the view's picture at its place, one
    // picture pixel to one device pixel; the last difference otherwise. The
    // pointer, which weston draws on the output, goes below the window first.
    QString WaitShown(const CSetscapeView& view)
    {
        const QPoint aside = pictureOnOutput + QPoint(kSize / 2, kSize + 100);
        if (!Xdo({"mousemove", "--sync", QString::number(aside.x()), QString::number(aside.y())}))
            return QStringLiteral("the pointer did not move off the picture");
        QString diff;
        (void)QTest::qWaitFor(
            [&] {
                diff = CompareShown(OutputPicture(), pictureOnOutput, view.m_bitmap);
                return diff.isEmpty();
            },
            20000);
        return diff;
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
        outputSize = QSize(qEnvironmentVariableIntValue("QM_WESTON_WIDTH"),
                           qEnvironmentVariableIntValue("QM_WESTON_HEIGHT"));
        QVERIFY(!outputSize.isEmpty());
        // Settings of the test's own, apart from other tests'.
        QVERIFY(config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        WriteViewerSettings(QStringLiteral("[General]\nIn%20Color=%1\nOut%20Color=%2\n"
                                           "Force%2024-bit=1\nZoom%20Rate=3\n"
                                           "Max%20Iterations=80\nWindow%20Size=%3\n")
                                .arg(0x00204060)
                                .arg(0x00C08010)
                                .arg(kSize)
                                .toLatin1());
    }

    void cleanup() { frame.reset(); }

    // Every step's spot is what the ratio-1 arithmetic gives at its device
    // pixel, and every picture is shown whole at one pixel per device pixel.
    void realInputAtDevicePixels()
    {
        frame = OpenViewerFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        QTRY_COMPARE_WITH_TIMEOUT(view.devicePixelRatioF(), qreal(scale), 10000);
        QCOMPARE(view.m_bitmap.size(), QSize(kSize, kSize));
        QVERIFY2(FindPicture(view), "the picture was not found on the output");
        QSignalSpy renders(&view, &CSetscapeView::commandStatesChanged);

        // The first click draws the full view, wherever it is made.
        RenderState expected = StateOf(view);
        RestartView(expected);
        expected.m_noPicture = false;
        QVERIFY(Make(Input::Left, QPoint(37, 251)));
        QTRY_COMPARE_WITH_TIMEOUT(renders.count(), 1, 20000);
        QCOMPARE(SpotOf(view), SpotOf(expected));
        QString diff = WaitShown(view);
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("full view: ") + diff));

        int rendered = 1;
        for (const Step& step : kSteps) {
            QVERIFY2(Make(step.input, QPoint(step.x, step.y)), step.name);
            if (!step.onPicture)
                continue;
            // Input is handled in order: an edge press that moved the view
            // shows as a render too many or a wrong spot here.
            const RenderState before = expected;
            ApplyStep(expected, step);
            ++rendered;
            QTRY_VERIFY2_WITH_TIMEOUT(renders.count() >= rendered, step.name, 20000);
            QVERIFY2(renders.count() == rendered,
                     qPrintable(QStringLiteral("%1: %2 renders, expected %3")
                                    .arg(QLatin1String(step.name))
                                    .arg(renders.count())
                                    .arg(rendered)));
            QVERIFY2(SpotOf(view) == SpotOf(expected),
                     qPrintable(QStringLiteral("%1 at (%2, %3): spot %4, expected %5; %6")
                                    .arg(QLatin1String(step.name))
                                    .arg(step.x)
                                    .arg(step.y)
                                    .arg(QString::fromLatin1(SpotOf(view).toHex()),
                                         QString::fromLatin1(SpotOf(expected).toHex()),
                                         WhereItWasMade(before, step, SpotOf(view)))));
            diff = WaitShown(view);
            QVERIFY2(diff.isEmpty(),
                     qPrintable(QLatin1String(step.name) + QStringLiteral(": ") + diff));
        }
    }
};

QTEST_MAIN(ViewerWaylandScaleTest)
#include "ViewerWaylandScaleTest.moc"
