// SPDX-License-Identifier: GPL-3.0-or-later
// View > Coloring through the real frame and view (offscreen): the submenu's
// place and items, a choice drawing the picture in that mode (checked
// against the tests' own colouring rules) and storing the Coloring key
// alone, Save (BMP and PNG) and Copy giving that picture, and the stored
// mode read at start.
#include "ColoringReference.h"
#include "setscape/MainFrame.h"
#include "setscape/SetscapeView.h"
#include "testsupport/BmpReader.h"
#include "testsupport/PngReader.h"
#include "testsupport/ViewGridCheck.h"
#include "testsupport/ViewerFrameFixture.h"
#include "testsupport/ViewerTestMain.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <algorithm>
#include <set>
#include <vector>

namespace {

using namespace view_test;

struct MenuMode {
    const char* text;
    const char* name;
    reference::Mode mode;
};
const MenuMode kItems[] = {{"&Linear", "linear", reference::Mode::Linear},
                           {"&Smooth", "smooth", reference::Mode::Smooth},
                           {"&Fire", "fire", reference::Mode::Fire},
                           {"&Ocean", "ocean", reference::Mode::Ocean},
                           {"&Rainbow", "rainbow", reference::Mode::Rainbow},
                           {"&In and Out Colors", "inout", reference::Mode::InOut}};

// Two values are written with blanks that the store reads past and a write
// of the six would drop: a change of the six by a choice shows.
const QByteArray kSix = "[General]\nIn%20Color=2131899478\nOut%20Color=2158743023\n"
                        "Force%2024-bit=1\nZoom%20Rate=\" 3\"\nMax%20Iterations=\"300 \"\n"
                        "Window%20Size=200\n";

QByteArray FileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::vector<std::uint8_t> Bytes(const QString& path)
{
    const QByteArray b = FileContent(path);
    return {b.begin(), b.end()};
}

QMenu* SubMenu(QMenu* menu, const QString& title)
{
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == title)
            return a->menu();
    return nullptr;
}

QMenu* ViewMenu(CMainFrame& frame)
{
    for (QAction* a : frame.menuBar()->actions())
        if (a->menu() && a->text() == QStringLiteral("&View"))
            return a->menu();
    return nullptr;
}

// The documented picture of the view's state in `mode`.
std::vector<COLORREF> Expected(const CSetscapeView& view, reference::Mode mode)
{
    const GridRequest r = GridRequestFrom(StateOf(view));
    return reference::Colored(r, reference::Orbits(r), mode);
}

QString CompareGrid(const std::vector<COLORREF>& got, const std::vector<COLORREF>& want)
{
    if (got.size() != want.size())
        return QStringLiteral("%1 pixels, expected %2").arg(got.size()).arg(want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        if ((got[i] & 0xFFFFFF) != want[i])
            return QStringLiteral("pixel %1: 0x%2, expected 0x%3")
                .arg(i)
                .arg(got[i], 6, 16)
                .arg(want[i], 6, 16);
    return {};
}

}  // namespace

class ColoringMenuTest : public QObject, public ViewerFrameFixture {
    Q_OBJECT

    static void PressKey(CMainFrame& frame, QKeyCombination key)
    {
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        QTest::keyClick(&frame, key.key(), key.keyboardModifiers());
    }

private slots:
    void init() { WriteViewerSettings(kSix); }

    // After the View menu's items, Copy Position last of them; radio items
    // in one exclusive group, their mnemonics distinct.
    void theSubmenuFollowsCopyPosition()
    {
        auto frame = OpenFrame();
        QVERIFY(frame);
        QMenu* view = ViewMenu(*frame);
        QVERIFY(view);
        // Deep Zoom, the item after the submenu, is left out here.
        QList<QAction*> items = view->actions();
        QCOMPARE(items.back()->text(), QStringLiteral("&Deep Zoom"));
        items.removeLast();
        QVERIFY(items.size() >= 3);
        QCOMPARE(items[items.size() - 3]->text(), QStringLiteral("&Go To..."));
        QCOMPARE(items[items.size() - 2]->text(), QStringLiteral("Copy Posi&tion"));
        QCOMPARE(items.back()->text(), QStringLiteral("Co&loring"));
        QVERIFY(items.back()->menu());
        // No other View item takes L.
        for (QAction* a : items.mid(0, items.size() - 1))
            QVERIFY2(!a->text().toLower().contains(QStringLiteral("&l")), qPrintable(a->text()));

        const QList<QAction*> modes = items.back()->menu()->actions();
        QCOMPARE(modes.size(), (qsizetype)std::size(kItems));
        std::set<QChar> mnemonics;
        for (qsizetype i = 0; i < modes.size(); ++i) {
            QCOMPARE(modes[i]->text(), QString::fromLatin1(kItems[i].text));
            QVERIFY(modes[i]->isCheckable());
            QVERIFY(modes[i]->actionGroup() && modes[i]->actionGroup()->isExclusive());
            QCOMPARE(modes[i]->actionGroup(), modes[0]->actionGroup());
            const QString t = modes[i]->text();
            mnemonics.insert(t.at(t.indexOf(QLatin1Char('&')) + 1).toLower());
        }
        QCOMPARE(mnemonics.size(), std::size(kItems));
        frame->UpdateCommandStates();
        QVERIFY(modes[0]->isChecked());
    }

    void aChoiceDrawsItsPictureWhichSaveAndCopyGive_data()
    {
        QTest::addColumn<int>("item");
        for (int i = 0; i < (int)std::size(kItems); ++i)
            QTest::newRow(kItems[i].name) << i;
    }

    void aChoiceDrawsItsPictureWhichSaveAndCopyGive()
    {
        QFETCH(int, item);
        const MenuMode& m = kItems[item];
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        QMenu* coloring = SubMenu(ViewMenu(*frame), QStringLiteral("Co&loring"));
        QVERIFY(coloring);
        // A first click draws the full view; a zoom shows more structure.
        const QPoint origin = view.PictureRect().topLeft();
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, origin + QPoint(5, 5));
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, origin + QPoint(41, 77));
        // From another mode than the one chosen, so that the picture changes.
        const int other = item == 0 ? 1 : 0;
        coloring->actions()[other]->trigger();
        QCOMPARE(CompareGrid(LiteralGrid(StateOf(view)), Expected(view, kItems[other].mode)),
                 QString());
        const QImage before = view.m_bitmap.copy();

        coloring->actions()[item]->trigger();
        const std::vector<COLORREF> want = Expected(view, m.mode);
        QVERIFY(view.m_bitmap != before);
        QCOMPARE(CompareWithGrid(view.m_bitmap, QPoint(0, 0), want, view.m_size), QString());
        QCOMPARE(CompareWithGrid(view.grab(view.PictureRect()).toImage(), QPoint(0, 0), want,
                                 view.m_size),
                 QString());
        frame->UpdateCommandStates();
        for (int i = 0; i < (int)std::size(kItems); ++i)
            QCOMPARE(coloring->actions()[i]->isChecked(), i == item);

        // The Coloring key alone is written; the six keep their values (the
        // store writes its keys in its own order).
        QList<QByteArray> stored = FileContent(ViewerSettingsPath()).split('\n');
        const QByteArray line = "Coloring=" + QByteArray(m.name);
        QVERIFY2(stored.removeAll(line) == 1, FileContent(ViewerSettingsPath()).constData());
        QList<QByteArray> six = kSix.split('\n');
        std::sort(stored.begin(), stored.end());
        std::sort(six.begin(), six.end());
        QCOMPARE(stored, six);

        m_answer = Path(QStringLiteral("p.bmp"));
        PressKey(*frame, Qt::CTRL | Qt::Key_S);
        const BmpImage bmp = ParseBmp(Bytes(m_answer));
        QCOMPARE(QString::fromStdString(bmp.problem), QString());
        QCOMPARE(CompareGrid(bmp.pixels, want), QString());

        m_answer = Path(QStringLiteral("p.png"));
        PressKey(*frame, Qt::CTRL | Qt::Key_S);
        const PngImage png = ReadPng(Bytes(m_answer));
        QCOMPARE(QString::fromStdString(png.info.problem), QString());
        QCOMPARE(CompareGrid(png.pixels, want), QString());
        const std::size_t colours = std::set<COLORREF>(want.begin(), want.end()).size();
        QCOMPARE(png.info.colorType, colours <= 256 ? 3 : 2);

        PressKey(*frame, Qt::CTRL | Qt::Key_C);
        QCOMPARE(
            CompareWithGrid(QApplication::clipboard()->image(), QPoint(0, 0), want, view.m_size),
            QString());
    }

    // The stored mode is the one checked and drawn from the start; a name
    // that is no mode is Linear. Before any picture a choice draws nothing.
    void theStoredColoringIsReadAtStart_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("item");
        QTest::newRow("fire") << QByteArray("fire") << 2;
        QTest::newRow("inout") << QByteArray("inout") << 5;
        QTest::newRow("unknown") << QByteArray("sepia") << 0;
    }

    void theStoredColoringIsReadAtStart()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, item);
        WriteViewerSettings(kSix + "Coloring=" + stored + "\n");
        auto frame = OpenFrame();
        QVERIFY(frame);
        CSetscapeView& view = frame->m_wndView;
        QMenu* coloring = SubMenu(ViewMenu(*frame), QStringLiteral("Co&loring"));
        QVERIFY(coloring);
        frame->UpdateCommandStates();
        for (int i = 0; i < (int)std::size(kItems); ++i)
            QCOMPARE(coloring->actions()[i]->isChecked(), i == item);

        // Chosen before the first picture: stored, nothing drawn.
        const int next = (item + 1) % (int)std::size(kItems);
        coloring->actions()[next]->trigger();
        QVERIFY(view.m_noPicture);
        QVERIFY(FileContent(ViewerSettingsPath())
                    .contains("Coloring=" + QByteArray(kItems[next].name) + "\n"));
        coloring->actions()[item]->trigger();

        PressKey(*frame, Qt::Key_F5);
        QVERIFY(!view.m_noPicture);
        QCOMPARE(CompareWithGrid(view.m_bitmap, QPoint(0, 0), Expected(view, kItems[item].mode),
                                 view.m_size),
                 QString());
    }
};

int main(int argc, char** argv)
{
    return RunViewerTest<ColoringMenuTest>(argc, argv, "coloring-menu-tests");
}

#include "ColoringMenuTest.moc"
