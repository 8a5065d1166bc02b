// SPDX-License-Identifier: GPL-3.0-or-later
// The precision hint through the real frame and view (offscreen): the tool
// tip shown after a render deeper than doubles can draw, once until
// Start/Restart, and never for a view doubles still draw.
#include "setscape/CommandIds.h"
#include "setscape/MainFrame.h"
#include "setscape/SetscapeView.h"
#include "testsupport/ViewerFrame.h"
#include "testsupport/ViewerTestMain.h"

#include <QTest>

#include <functional>

namespace {

using namespace view_test;

class PrecisionHintTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        WriteViewerSettings("[General]\nZoom%20Rate=10\nMax%20Iterations=40\n"
                            "Window%20Size=128\n");
    }

    void shownOnceUntilRestart()
    {
        auto frame = OpenViewerFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        const auto at = [&view](double scale) {
            return [&view, scale] {
                view.m_scale = scale;
                view.m_centerX = -0.75;
                view.m_centerY = 0.1;
                view.OnViewRefresh();
            };
        };
        const auto restart = [&view] { view.OnViewRestart(); };
        // Zoom Rate 10 about the middle pixel: 4e-14 to 4e-15, where a
        // pixel of the 128-pixel picture is below half a unit in the last
        // place of 0.75.
        const auto zoomIn = [&view] { view.OnLButtonUp(QPoint(64, 64)); };
        const struct {
            const char* what;
            std::function<void()> step;
            bool shown;
        } steps[] = {
            {"doubles still draw 4e-14", at(4e-14), false},
            {"4e-16 runs out", at(4e-16), true},
            {"again at 4e-16: once only", at(4e-16), false},
            {"deeper still, once only", at(4e-17), false},
            {"Start/Restart's full view", restart, false},
            {"4e-14 still draws", at(4e-14), false},
            {"a click to 4e-15 after Restart", zoomIn, true},
        };
        for (const auto& s : steps) {
            QTest::keyClick(&view, Qt::Key_Shift);
            QVERIFY(!view.PrecisionHint().isVisible());
            s.step();
            QVERIFY2(view.PrecisionHint().isVisible() == s.shown, s.what);
            if (s.shown)
                QCOMPARE(view.PrecisionHint().text(),
                         QString::fromLatin1(CSetscapeView::kPrecisionHintText));
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    return RunViewerTest<PrecisionHintTest>(argc, argv, "precision-hint-tests");
}

#include "PrecisionHintTest.moc"
