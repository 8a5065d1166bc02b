// SPDX-License-Identifier: GPL-3.0-or-later
// View > Deep Zoom through the real frame and view (offscreen): the menu
// item and its settings key, the switch that keeps the view, clicks, keys,
// notches, Back and Forward on the deep position, and the round trips of
// Go To, Copy Position and text spots, decimal strings equal.
#include "GoToDialogStep.h"
#include "engine/DeepPosition.h"
#include "engine/DeepText.h"
#include "engine/PositionText.h"
#include "engine/SpotRecord.h"
#include "options/OptionsDlg.h"
#include "setscape/CommandIds.h"
#include "setscape/GoToDlg.h"
#include "setscape/KeyClick.h"
#include "setscape/MainFrame.h"
#include "setscape/SetscapeView.h"
#include "testsupport/ViewGridCheck.h"
#include "testsupport/ViewerFrame.h"
#include "testsupport/ViewerTestMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <memory>
#include <set>

namespace {

using namespace view_test;

// Drives a viewer frame through its menu commands, input handlers and dialogs, then compares the
// view's deep position, or its text form, with what the engine's functions give for the same
// input. Tests open their own frame and mostly place the view with DeepAt, which goes through the
// Go To dialog. The settings file is what a later frame inherits from an earlier one, so init()
// rewrites it before each test. It has no Deep Zoom or Coloring key, and tests rely on that
// absence. Its window size of 128 gives the half size 64 used in expected values.
const QByteArray kSettings = "[General]\nIn%20Color=2131899478\nOut%20Color=2158747631\n"
                             "Force%2024-bit=1\nZoom%20Rate=7\nMax%20Iterations=40\n"
                             "Window%20Size=128\n";

// Comparing these strings compares the centre, half-width, limit and both colours at once. The
// coloring mode is not part of the text; a saved spot adds it as a line of its own.
std::string TextOf(const CSetscapeView& view)
{
    return FormatDeepPositionText(view.DeepSpotShown());
}

// A key that was never written comes back as an empty string, which is how the tests tell "not
// stored" from a stored "0".
QString StoredValue(const char* key)
{
    QSettings s(ViewerSettingsPath(), QSettings::IniFormat);
    return s.value(QString::fromLatin1(key)).toString();
}

// Deep texts of the round trips: a shallow one, one far past doubles, one
// whose limit Options cannot hold.
const char* const kDeepTexts[] = {
    "setscape-position=1\ncenter-re=-0.75\ncenter-im=0.1\nhalf-width=0.5\n"
    "iterations=40\nin-color=#7F123456\nout-color=#80ABCDEF\n",
    "setscape-position=1\n"
    "center-re=-1.749957683706093503602214506070699707271105797262520779302428378202860031"
    "25\ncenter-im=0.0000000000000000000000000000000000000000000000000000000000009765625\n"
    "half-width=1e-100\niterations=600\nin-color=#000000\nout-color=#FFD080\n",
    "setscape-position=1\ncenter-re=0.25\ncenter-im=-0.5\nhalf-width=2.5e-400\n"
    "iterations=100000\nin-color=#400040\nout-color=#C0C0C0\n",
};

}  // namespace

class DeepZoomTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CMainFrame> OpenFrame() { return OpenViewerFrame(FrameReady::Active); }

    // Deep Zoom on, then `text` pasted into Go To and OK.
    static void DeepAt(CMainFrame& frame, const char* text)
    {
        // The command is a toggle, so triggering it when Deep Zoom is already on would turn it
        // off. The check lets a test call DeepAt repeatedly.
        if (!frame.m_wndView.DeepZoom())
            Trigger(frame, ID_VIEW_DEEPZOOM);
        GoTo(frame, [text](CGoToDlg& dlg) {
            // A failing QVERIFY returns from this lambda alone: OnOK is then not reached, but
            // DeepAt's caller runs on with the test marked as failed.
            QVERIFY(dlg.TakePositionText(QString::fromLatin1(text)));
            dlg.OnOK();
        });
    }

private slots:
    // Qt Test calls init() before each test function and each data row, so a Deep Zoom choice
    // stored by one test is gone before the next opens its frame.
    void init() { WriteViewerSettings(kSettings); }

    // The last item of the View menu, checkable, its mnemonic its own; the
    // choice is stored under its own key, the six left as they were.
    void menuItemAndSetting()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        QMenu* view = nullptr;
        for (QAction* top : frame->menuBar()->actions())
            if (top->text() == QStringLiteral("&View"))
                view = top->menu();
        QVERIFY(view);
        const QList<QAction*> items = view->actions();
        QVERIFY(items.size() >= 4);
        const QStringList last{"&Go To...", "Copy Posi&tion", "Co&loring", "&Deep Zoom"};
        // With 10 items this reads indexes 6 to 9. The size check above keeps the index from going
        // negative.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(items[items.size() - 4 + i]->text(), last[i]);
        std::set<QChar> mnemonics;
        for (QAction* a : items) {
            const QString t = a->text();
            // Exactly one ampersand per item is required before the next check looks up the letter
            // after it. A separator has empty text and would fail here too.
            QVERIFY2(t.count(QLatin1Char('&')) == 1, qPrintable(t));
            // insert().second is false when the letter is already in the set. Letters are lowered
            // first, so "&D" and "&d" would count as a clash; "Copy Posi&tion" adds t and
            // "Co&loring" adds l.
            QVERIFY2(mnemonics.insert(t.at(t.indexOf(QLatin1Char('&')) + 1).toLower()).second,
                     qPrintable(t));
        }
        QAction* deep = frame->Action(ID_VIEW_DEEPZOOM);
        QCOMPARE(deep, items.back());
        frame->UpdateCommandStates();
        QVERIFY(deep->isCheckable() && !deep->isChecked());
        // Opening a frame must not write the default: the key appears with the first toggle.
        QVERIFY(StoredValue("Deep Zoom").isEmpty());

        const QStringList six{"In Color",  "Out Color",      "Force 24-bit",
                              "Zoom Rate", "Max Iterations", "Window Size"};
        QStringList before;
        for (const QString& k : six)
            before << StoredValue(qPrintable(k));
        // The odd number of toggles leaves Deep Zoom on, so the frame opened afterwards has to
        // read the stored "1" to pass; ending on off would look the same as the default.
        for (const bool on : {true, false, true}) {
            Trigger(*frame, ID_VIEW_DEEPZOOM);
            frame->UpdateCommandStates();
            QCOMPARE(deep->isChecked(), on);
            QCOMPARE(frame->m_wndView.DeepZoom(), on);
            QCOMPARE(StoredValue("Deep Zoom"), on ? QStringLiteral("1") : QStringLiteral("0"));
            QStringList after;
            for (const QString& k : six)
                after << StoredValue(qPrintable(k));
            QCOMPARE(after, before);
        }
        // The first frame is destroyed before the next opens, so the choice has to travel through
        // the settings and not through a live view.
        frame.reset();
        auto next = OpenFrame();
        QVERIFY(next);
        QVERIFY(next->m_wndView.DeepZoom());
        next->UpdateCommandStates();
        QVERIFY(next->Action(ID_VIEW_DEEPZOOM)->isChecked());
    }

    // On keeps the doubles' exact decimals; off gives the nearest doubles.
    void switchingKeepsTheView()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        const struct {
            const char* what;
            double scale, re, im;
            const char* deepRe;
        } cases[] = {
            {"tenths", 4e-16, 0.1, -0.75,
             "0.1000000000000000055511151231257827021181583404541015625"},
            {"a NaN centre gives the full view", 1.0, NAN, 0.0, "0"},
            {"no half-width gives the full view", 0.0, 0.5, 0.0, "0"},
        };
        // Each case triggers the command twice and so ends with Deep Zoom off, which is the state
        // the next case starts from.
        for (const auto& c : cases) {
            SpotRecord r = SpotRecordFrom(view);
            r.scale = c.scale, r.centerX = c.re, r.centerY = c.im;
            ApplySpotRecord(view, r);
            view.RenderPicture();
            Trigger(*frame, ID_VIEW_DEEPZOOM);
            // The nearest double to 0.1 is slightly above it, and the deep centre must hold that
            // double's full expansion, not "0.1".
            QCOMPARE(FormatDeepDecimal(view.Deep().centerX), std::string(c.deepRe));
            Trigger(*frame, ID_VIEW_DEEPZOOM);
            if (std::isfinite(c.re) && c.scale > 0) {
                // Bits are compared, not values within a tolerance: a double that goes to deep and
                // back must return unchanged.
                QVERIFY2(SameBits(view.m_centerX, c.re) && SameBits(view.m_scale, c.scale), c.what);
                QVERIFY2(SameBits(view.m_centerY, c.im), c.what);
            } else {
                // The third case starts with a valid centre of 0.5, so a zero here shows that the
                // centre is replaced along with the half-width.
                QVERIFY2(view.m_scale == 2.0 && view.m_centerX == 0.0, c.what);
            }
        }
        // Off from below the doubles: the half-width becomes 2^-1022.
        DeepAt(*frame, kDeepTexts[2]);
        Trigger(*frame, ID_VIEW_DEEPZOOM);
        // The text's 2.5e-400 is too small for a double. 2^-1022 is the smallest normal double,
        // about 2.2e-308, while the centre 0.25 is exact in binary and passes through unchanged.
        QCOMPARE(view.m_scale, std::ldexp(1.0, -1022));
        QCOMPARE(view.m_centerX, 0.25);
    }

    // Every input moves the deep position as the engine's arithmetic does,
    // with the view's half size and Zoom Rate; Back and Forward walk back.
    void inputsMoveTheDeepPosition()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        // At a half-width of 1e-100 a move is far smaller than the spacing of doubles near 1.75,
        // about 2.2e-16, so arithmetic done in doubles would leave the centre where it was.
        DeepAt(*frame, kDeepTexts[1]);
        const int h = view.m_halfSize, z = view.m_zoomRate;
        QCOMPARE(h, 64);
        QCOMPARE(z, 7);
        // The offsets from the centre are 17 - 64 = -47 and 101 - 64 = 37. They differ in sign and
        // size, so swapped axes or a flipped sign would show.
        const QPoint p(17, 101);
        const KeyClick plus = *KeyClickFor(Qt::Key_Plus, Qt::NoModifier, view);
        const KeyClick left = *KeyClickFor(Qt::Key_Left, Qt::NoModifier, view);
        // Each row pairs an input to the view with the engine call it must equal. Keys have no
        // pointer position: plus zooms about the centre (64, 64), and the left arrow recentres 32
        // pixels to its left, at (32, 64).
        const struct {
            const char* what;
            std::function<void()> input;
            std::function<void(DeepPosition&)> expected;
        } cases[] = {
            {"left release", [&] { view.OnLButtonUp(p); },
             [&](DeepPosition& d) { DeepClick(d, DeepMove::ZoomIn, p.x(), p.y(), h, z); }},
            {"right release", [&] { view.OnRButtonUp(p); },
             [&](DeepPosition& d) { DeepClick(d, DeepMove::ZoomOut, p.x(), p.y(), h, z); }},
            {"middle release", [&] { view.OnMButtonUp(p); },
             [&](DeepPosition& d) { DeepClick(d, DeepMove::Recentre, p.x(), p.y(), h, z); }},
            {"notch away", [&] { view.OnMouseWheel(WheelNotch::Away, p); },
             [&](DeepPosition& d) { DeepWheelNotch(d, true, p.x(), p.y(), h, z); }},
            {"notch toward", [&] { view.OnMouseWheel(WheelNotch::Toward, p); },
             [&](DeepPosition& d) { DeepWheelNotch(d, false, p.x(), p.y(), h, z); }},
            {"+", [&] { view.OnKeyDown(plus); },
             [&](DeepPosition& d) { DeepClick(d, DeepMove::ZoomIn, h, h, h, z); }},
            {"left arrow", [&] { view.OnKeyDown(left); },
             [&](DeepPosition& d) { DeepClick(d, DeepMove::Recentre, h - 32, h, h, z); }},
        };
        std::vector<std::string> shown{TextOf(view)};
        for (const auto& c : cases) {
            // The expectation is computed on a copy taken before the input, so each case continues
            // from where the previous one left the view.
            DeepPosition expected = view.Deep();
            c.expected(expected);
            c.input();
            QVERIFY2(SameDeepPosition(view.Deep(), expected), c.what);
            shown.push_back(TextOf(view));
        }
        // Seven inputs give eight texts, so Back runs seven times and ends on shown[0]. The loop
        // stops at i = 0 because i is unsigned and i - 1 would wrap.
        for (std::size_t i = shown.size() - 1; i > 0; --i) {
            Trigger(*frame, ID_VIEW_BACK);
            QCOMPARE(TextOf(view), shown[i - 1]);
        }
        Trigger(*frame, ID_VIEW_FORWARD);
        QCOMPARE(TextOf(view), shown[1]);
        view.OnViewRestart();
        QVERIFY(SameDeepPosition(view.Deep(), FullDeepPosition()));
    }

    // Copy Position, Go To and text spots give back the same deep text.
    void roundTripsKeepEveryDigit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("shallow") << QString::fromLatin1(kDeepTexts[0]);
        QTest::newRow("1e-100") << QString::fromLatin1(kDeepTexts[1]);
        QTest::newRow("past doubles, deep limit") << QString::fromLatin1(kDeepTexts[2]);
    }
    void roundTripsKeepEveryDigit()
    {
        QFETCH(QString, text);
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        DeepAt(*frame, qPrintable(text));
        // Read once, the decimals are those of the binary centre, which
        // every later trip gives back unchanged.
        const DeepTextResult read = ParseDeepPositionText(text.toStdString(), view.m_halfSize);
        QVERIFY(read.spot);
        QVERIFY(SameDeepSpot(view.DeepSpotShown(), *read.spot));
        // From here on the view's own text is the reference, since the decimals typed in need not
        // be the ones written for the binary centre.
        text = QString::fromStdString(TextOf(view));
        // Parsing and formatting must reproduce this text exactly; otherwise the later trips could
        // drift by a digit each time.
        QCOMPARE(FormatDeepPositionText(*ParseDeepPositionText(text.toStdString(), 64).spot),
                 text.toStdString());

        Trigger(*frame, ID_VIEW_COPYPOSITION);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);

        // Go To shows it and OK unchanged keeps it.
        GoTo(*frame, [](CGoToDlg& dlg) { dlg.OnOK(); });
        QCOMPARE(QString::fromStdString(TextOf(view)), text);

        // A text spot written and read back.
        QTemporaryDir dir;
        // The extension is in capitals, and the saved file is still expected to hold the text
        // form.
        const QString file = dir.filePath(QStringLiteral("deep.SPX"));
        // Save Spot and Load Spot both get this path without a file dialog. The lambda refers to
        // the local string, so the commands must run while it is in scope.
        view.SetFileChooser([&](QWidget*, const FileDialogRequest&) { return file; });
        Trigger(*frame, ID_FILE_SAVESPOT);
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(saved.readAll()), text + QStringLiteral("coloring=linear\n"));
        view.OnViewRestart();
        // Without this check the final comparison could pass even if Load Spot did nothing.
        QVERIFY(QString::fromStdString(TextOf(view)) != text);
        Trigger(*frame, ID_FILE_LOADSPOT);
        QCOMPARE(QString::fromStdString(TextOf(view)), text);
    }

    // A text spot's coloring line draws its picture in that mode, in either
    // mode of the view, and the stored mode stays.
    void textSpotsBringTheirColoring()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("c.spx"));
        view.SetFileChooser([&](QWidget*, const FileDialogRequest&) { return file; });
        // The order of the rows matters, because the mode carries over. The row without a line and
        // the row with an unknown name both expect the Rainbow left by the second row.
        const struct {
            bool deep;
            const char* line;
            ColoringMode mode;
        } cases[] = {
            {false, "coloring=fire\n", ColoringMode::Fire},
            {true, "coloring=rainbow\n", ColoringMode::Rainbow},
            {true, "", ColoringMode::Rainbow},
            {false, "coloring=unknown\n", ColoringMode::Rainbow},
            {false, "coloring=linear\n", ColoringMode::Linear},
        };
        for (const auto& c : cases) {
            if (view.DeepZoom() != c.deep)
                Trigger(*frame, ID_VIEW_DEEPZOOM);
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(kDeepTexts[0]);
            out.write(c.line);
            // Closing flushes the buffered bytes, so Load Spot reads the whole file.
            out.close();
            Trigger(*frame, ID_FILE_LOADSPOT);
            QCOMPARE(view.m_coloring, c.mode);
            // The double centre is checked in the plain rows; in the deep rows c.deep makes the
            // condition true.
            QCOMPARE(view.m_centerX == -0.75 || c.deep, true);
        }
        QVERIFY(StoredValue("Coloring").isEmpty());
    }

    // A limit beyond Options' range is the deep limit; Max Iterations stays.
    void deepLimitBesideMaxIterations()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        DeepAt(*frame, kDeepTexts[2]);
        QCOMPARE(view.DeepLimit(), 100000);
        QCOMPARE(view.m_maxIter, 40);
        DeepAt(*frame, kDeepTexts[0]);
        QCOMPARE(view.DeepLimit(), 40);
        GoTo(*frame, [](CGoToDlg& dlg) {
            dlg.Edit(go_to::Field::Iterations)->setText(QStringLiteral("250"));
            dlg.OnOK();
        });
        QCOMPARE(view.m_maxIter, 250);
        QCOMPARE(view.DeepLimit(), 250);
        // The typed 250 reaches the view's limit and the deep limit, while the stored setting
        // keeps the 40 from init().
        QCOMPARE(StoredValue("Max Iterations"), QStringLiteral("40"));

        // Options: OK with Max Iterations as it was keeps the deep limit; a
        // new Max Iterations replaces it.
        const struct {
            const char* typed;
            std::int64_t limit;
        } options[] = {{"250", 100000}, {"77", 77}};
        for (const auto& o : options) {
            DeepAt(*frame, kDeepTexts[2]);
            QCOMPARE(view.DeepLimit(), 100000);
            bool ran = false;
            QTimer poll;
            // OnViewOptions does not return while its modal dialog is open, so the dialog is
            // driven from a timer started beforehand. The ran flag makes later ticks do nothing.
            connect(&poll, &QTimer::timeout, [&] {
                auto* dlg = qobject_cast<COptionsDlg*>(QApplication::activeModalWidget());
                if (dlg && !ran) {
                    ran = true;
                    dlg->SetDlgItemText(IDC_MAX_ITER, QString::fromLatin1(o.typed));
                    dlg->OnOK();
                }
            });
            poll.start(20);
            // A dialog still open after 20 seconds is closed so the run cannot hang. This timer
            // may outlive the loop pass, and it captures none of its locals.
            QTimer::singleShot(20000, [] {
                if (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
            });
            view.OnViewOptions();
            // Fails if Options never came up as the active modal dialog, in which case the limit
            // check below would prove nothing.
            QVERIFY(ran);
            QCOMPARE(view.DeepLimit(), o.limit);
        }
    }
};

int main(int argc, char** argv)
{
    return RunViewerTest<DeepZoomTest>(argc, argv, "deep-zoom-tests");
}

#include "DeepZoomTest.moc"
