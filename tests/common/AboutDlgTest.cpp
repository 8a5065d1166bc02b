// SPDX-License-Identifier: GPL-3.0-or-later
// CAboutDlg run modally on real windows: the values of both programs, the
// geometry converted from dialog units, the ways it closes, its link (by
// the mouse, by the keyboard after OK, for a screen reader), and that a
// showing leaves no widget behind.
#include "common/AboutDlg.h"
#include "common/DialogFont.h"
#include "common/DialogResult.h"
#include "testsupport/LinkPixels.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>

namespace {

// The pixel checks compare with this exact colour at the middle of the icon, so TestIcon has to
// fill the whole pixmap with it.
const QColor kIconColor(0x12, 0x34, 0x56);

QIcon TestIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(kIconColor);
    return QIcon(pixmap);
}

// Every name other than "Setscape" gives the Lanscry values, so the rows must spell the names
// exactly.
AboutBoxValues ValuesOf(const QString& program)
{
    return program == QLatin1String("Setscape") ? SetscapeAboutValues(TestIcon())
                                                : LanscryAboutValues(TestIcon());
}

// Runs the box modally; `whileOpen` runs once it is shown and active and must
// close it. A watchdog rejects a box left open and fails the test.
int RunModal(CAboutDlg& dlg, const std::function<void()>& whileOpen)
{
    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // The lambda captures timedOut by reference. That holds because the watchdog is a local of
    // this function and is destroyed with it.
    QObject::connect(&watchdog, &QTimer::timeout, &dlg, [&] {
        timedOut = true;
        dlg.reject();
    });
    watchdog.start(10000);
    // DoModal blocks until the box closes, so the work is queued beforehand and runs inside its
    // event loop. If the box never becomes active, whileOpen is not called and the watchdog ends
    // the run.
    QTimer::singleShot(0, &dlg, [&] {
        if (QTest::qWaitForWindowActive(&dlg))
            whileOpen();
    });
    const int result = dlg.DoModal();
    if (timedOut)
        qWarning("the About box was left open");
    // A timeout must not pass for a cancel: reject() would otherwise give the same result as
    // Escape, and a test expecting IDCANCEL would succeed.
    return timedOut ? -1 : result;
}

// The plain labels of the box: the icon (with a pixmap) and the text.
QLabel* IconLabel(CAboutDlg& dlg)
{
    // The link is a QLabel too, so it has to be left out by its type; the pixmap then tells the
    // icon from the text.
    for (QLabel* label : dlg.findChildren<QLabel*>())
        if (!qobject_cast<CHyperLink*>(label) && !label->pixmap().isNull())
            return label;
    return nullptr;
}

QLabel* TextLabel(CAboutDlg& dlg)
{
    for (QLabel* label : dlg.findChildren<QLabel*>())
        if (!qobject_cast<CHyperLink*>(label) && !label->text().isEmpty())
            return label;
    return nullptr;
}

// Counts boxes and links separately over all widgets, so a link that outlived its box would be
// noticed as well.
int CountLiving()
{
    int n = 0;
    for (QWidget* w : QApplication::allWidgets())
        if (qobject_cast<CAboutDlg*>(w) || qobject_cast<CHyperLink*>(w))
            ++n;
    return n;
}

// Shared by the tests that need no more than the program's name; each row calls ValuesOf with it.
void AddPrograms()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("Setscape") << QStringLiteral("Setscape");
    QTest::newRow("Lanscry") << QStringLiteral("Lanscry");
}

}  // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data supplies rows. init() and cleanup() run around every row, not just once per test.
class AboutDlgTest : public QObject {
    Q_OBJECT
private slots:
    // A known text, so that a test can tell whether a failed open has replaced the clipboard.
    void init() { QGuiApplication::clipboard()->setText(QStringLiteral("before")); }
    // The opener is shared by all links, and the tests install lambdas that refer to their own
    // local variables. It must be dropped before the next test, when those variables are gone.
    void cleanup() { CHyperLink::SetOpener({}); }

    void valuesOfBothPrograms_data();
    void valuesOfBothPrograms();
    void geometryFromDialogUnits_data() { AddPrograms(); }
    void geometryFromDialogUnits();
    void closesWithResult_data();
    void closesWithResult();
    void linkInTheBox();
    void linkIsATabStopAfterOk_data() { AddPrograms(); }
    void linkIsATabStopAfterOk();
    void keysOnTheFocusedControl_data();
    void keysOnTheFocusedControl();
    void linkForAScreenReader();
    void openingTwiceLeavesNothingOver();
    void ownedByTheActiveWindow();
};

// Each row also names the other program's link id, so the test can show that a box does not answer
// to it.
void AboutDlgTest::valuesOfBothPrograms_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("linkId");
    QTest::addColumn<int>("otherLinkId");
    QTest::addColumn<int>("cursorId");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<int>("heightDlu");
    QTest::newRow("Setscape") << QStringLiteral("Setscape") << 1032 << 1003 << 132
                              << QStringLiteral("About Setscape")
                              << QStringLiteral("Setscape version 1.5") << 52;
    QTest::newRow("Lanscry") << QStringLiteral("Lanscry") << 1003 << 1032 << 131
                             << QStringLiteral("About Lanscry")
                             << QStringLiteral("Lanscry version 1.1") << 57;
}

// Checks the values first and then a box built from them but never shown, so everything here must
// already be in place after construction.
void AboutDlgTest::valuesOfBothPrograms()
{
    QFETCH(QString, program);
    QFETCH(int, linkId);
    QFETCH(int, otherLinkId);
    QFETCH(int, cursorId);
    QFETCH(QString, title);
    QFETCH(QString, firstLine);
    QFETCH(int, heightDlu);

    const AboutBoxValues values = ValuesOf(program);
    QCOMPARE(values.linkId, linkId);
    QCOMPARE(values.linkCursorId, cursorId);
    QCOMPARE(values.title, title);
    QCOMPARE(values.firstLine, firstLine);
    QCOMPARE(values.heightDlu, heightDlu);

    CAboutDlg dlg(values);
    QCOMPARE(dlg.windowTitle(), title);
    QVERIFY(TextLabel(dlg));
    QCOMPARE(TextLabel(dlg)->text(), firstLine + QStringLiteral("\nQuillmoor"));
    QCOMPARE(QString::fromLatin1(kAboutMakerLine), QStringLiteral("Quillmoor"));

    // GetDlgItem must return the very member m_link for the program's own id and null for the
    // other program's, so the id has to come from the values and not be fixed in the dialog.
    QCOMPARE(dlg.GetDlgItem(linkId), static_cast<QWidget*>(&dlg.m_link));
    QCOMPARE(dlg.GetDlgItem(otherLinkId), nullptr);
    QCOMPARE(dlg.m_link.GetDlgCtrlID(), linkId);
    QCOMPARE(dlg.m_link.text(), QStringLiteral("https://www.quillmoor.example/"));
    const QUrl maker(QString::fromLatin1(kAboutMakerUrl));
    QCOMPARE(maker.scheme(), QStringLiteral("https"));
    QVERIFY(maker.host().endsWith(QLatin1String(".example")));
    QVERIFY(dlg.m_link.HandCursor());

    auto* ok = qobject_cast<QPushButton*>(dlg.GetDlgItem(IDOK));
    QVERIFY(ok);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QVERIFY(ok->isDefault());

    QLabel* icon = IconLabel(dlg);
    QVERIFY(icon);
    const QImage shown = icon->pixmap().toImage();
    // Samples the middle of the pixmap by its actual size, which need not be 32 by 32 after
    // scaling.
    QCOMPARE(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)), kIconColor);
}

// Works out the expected pixels from the base units the box reports, so the test holds for
// whatever 8-point font the system supplies. The units are first checked against DialogBaseUnitsOf
// and a plausible range; otherwise wrong units could agree with themselves.
void AboutDlgTest::geometryFromDialogUnits()
{
    QFETCH(QString, program);
    const AboutBoxValues values = ValuesOf(program);
    CAboutDlg dlg(values);
    QCOMPARE(dlg.font().pointSize(), 8);
    const DialogBaseUnits u = dlg.BaseUnits();
    QCOMPARE(u.avgCharWidth, DialogBaseUnitsOf(dlg.font()).avgCharWidth);
    QCOMPARE(u.charHeight, DialogBaseUnitsOf(dlg.font()).charHeight);
    // An 8-point font at 96 dpi is about 5 to 7 pixels wide and 11 to 14 high.
    QVERIFY2(u.avgCharWidth >= 4 && u.avgCharWidth <= 9,
             qPrintable(QString::number(u.avgCharWidth)));
    QVERIFY2(u.charHeight >= 9 && u.charHeight <= 17, qPrintable(QString::number(u.charHeight)));

    // Left and right, top and bottom edges each scaled and truncated.
    const auto px = [&](int x, int y, int w, int h) {
        // Width and height are differences of truncated edges, not scaled on their own. With a
        // character height of 13, the OK button's top is 10 * 13 / 8 = 16 and its bottom 24 * 13 /
        // 8 = 39, so it is 23 high; scaling 14 directly would give 22.
        const int left = x * u.avgCharWidth / 4;
        const int top = y * u.charHeight / 8;
        return QRect(left, top, (x + w) * u.avgCharWidth / 4 - left,
                     (y + h) * u.charHeight / 8 - top);
    };
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // With units of 6 by 13 the Setscape box is 212 * 6 / 4 = 318 wide and 52 * 13 / 8 = 84 high;
    // Lanscry's 57 units give 92. Equal minimum and maximum sizes mean that the user cannot resize
    // it.
    const QSize size(212 * u.avgCharWidth / 4, values.heightDlu * u.charHeight / 8);
    QCOMPARE(dlg.size(), size);
    QCOMPARE(dlg.minimumSize(), size);
    QCOMPARE(dlg.maximumSize(), size);
    QCOMPARE(IconLabel(dlg)->geometry(), px(10, 10, 20, 20));
    QCOMPARE(TextLabel(dlg)->geometry(), px(40, 10, 130, 20));
    QCOMPARE(dlg.m_link.geometry(), px(40, 35, 125, 8));
    QCOMPARE(dlg.GetDlgItem(IDOK)->geometry(), px(175, 10, 30, 14));
    // Both programs' boxes are the same but for their height.
    QCOMPARE(dlg.width(), CAboutDlg(LanscryAboutValues(TestIcon())).width());
}

void AboutDlgTest::closesWithResult_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("OK clicked") << QStringLiteral("click") << IDOK;
    QTest::newRow("Enter, the default button") << QStringLiteral("enter") << IDOK;
    QTest::newRow("Escape") << QStringLiteral("escape") << IDCANCEL;
    QTest::newRow("close box") << QStringLiteral("close") << IDCANCEL;
}

// Goes through each way of closing on a fresh box and compares what DoModal returned. Enter and
// Escape are sent to the dialog itself, so Enter has to reach OK as the default button.
void AboutDlgTest::closesWithResult()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    CAboutDlg dlg(SetscapeAboutValues(TestIcon()));
    const int got = RunModal(dlg, [&] {
        QWidget* ok = dlg.GetDlgItem(IDOK);
        if (how == QLatin1String("click"))
            QTest::mouseClick(ok, Qt::LeftButton, {}, QPoint(3, 3));
        else if (how == QLatin1String("enter"))
            QTest::keyClick(&dlg, Qt::Key_Return);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else
            dlg.windowHandle()->close();
    });
    QCOMPARE(got, result);
    QVERIFY(!dlg.isVisible());
}

// Runs the box once with an opener that succeeds and once with one that fails. Both must be asked
// for the URL exactly once, but only the failure may put the URL on the clipboard.
void AboutDlgTest::linkInTheBox()
{
    for (const bool opens : {true, false}) {
        // init() runs only once for both passes, so the clipboard is reset here to keep them
        // independent.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QList<QUrl> urls;
        CHyperLink::SetOpener([&](const QUrl& url) {
            urls << url;
            return opens;
        });
        CAboutDlg dlg(LanscryAboutValues(TestIcon()));
        // Fixed colours make the ink counts independent of the desktop theme: black for the text
        // line, against a known background.
        QPalette palette = dlg.palette();
        palette.setColor(QPalette::Window, kTestBackground);
        palette.setColor(QPalette::WindowText, Qt::black);
        dlg.setPalette(palette);
        QImage shot;
        const int got = RunModal(dlg, [&] {
            // The picture is taken before the click, so it shows the link as it looks when the box
            // opens.
            shot = dlg.grab().toImage();
            const QPoint at = dlg.m_link.geometry().topLeft() + QPoint(4, 4);
            // The click goes to the window, not to the link widget, so Qt must find the link under
            // that point itself. An Escape must then still close the box, which shows that
            // following the link leaves it open.
            QTest::mouseClick(dlg.windowHandle(), Qt::LeftButton, {}, at);
            QTest::keyClick(&dlg, Qt::Key_Escape);
        });
        QCOMPARE(got, IDCANCEL);
        QCOMPARE(urls, QList<QUrl>{QUrl(QString::fromLatin1(kAboutMakerUrl))});
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 opens ? QStringLiteral("before") : QString::fromLatin1(kAboutMakerUrl));

        // The link is drawn blue and underlined, the text line in black.
        const InkSummary link = SummariseInk(shot, dlg.m_link.geometry());
        QVERIFY(link.bluePixels > 30);
        QCOMPARE(link.darkPixels, 0);
        // The underline is what makes one long unbroken row of blue: for ink 150 pixels wide, some
        // row must run for at least 135. Letters alone would leave gaps.
        QVERIFY(link.longestBlueRow >= link.blueBounds.width() * 9 / 10);
        const InkSummary text = SummariseInk(shot, TextLabel(dlg)->geometry());
        QCOMPARE(text.bluePixels, 0);
        QVERIFY(text.darkPixels > 30);
        const QRect icon = IconLabel(dlg)->geometry();
        QCOMPARE(QColor(shot.pixel(icon.center())), kIconColor);
    }
}

// OK has the first focus and is the default button; Tab goes to the link
// and on round to OK, Shift+Tab back; the focused link shows a focus frame.
void AboutDlgTest::linkIsATabStopAfterOk()
{
    QFETCH(QString, program);
    CAboutDlg dlg(ValuesOf(program));
    auto* ok = static_cast<QPushButton*>(dlg.GetDlgItem(IDOK));
    QWidget* link = dlg.GetDlgItem(ValuesOf(program).linkId);
    QWidget* firstFocus = nullptr;
    QWidget* afterTab = nullptr;
    QWidget* afterTwoTabs = nullptr;
    QWidget* afterBacktab = nullptr;
    bool defaultWhileOnLink = false;
    QImage unfocused, focused;
    // The lambda only records what it sees and the comparisons follow after the box has closed. A
    // failing QCOMPARE inside it would return from the lambda alone and leave the box open until
    // the watchdog.
    RunModal(dlg, [&] {
        firstFocus = QApplication::focusWidget();
        unfocused = link->grab().toImage();
        QTest::keyClick(&dlg, Qt::Key_Tab);
        afterTab = QApplication::focusWidget();
        // OK must stay the default button while the link has the focus, although Enter then
        // belongs to the link.
        defaultWhileOnLink = ok->isDefault();
        focused = link->grab().toImage();
        QTest::keyClick(&dlg, Qt::Key_Tab);
        afterTwoTabs = QApplication::focusWidget();
        QTest::keyClick(&dlg, Qt::Key_Backtab);
        afterBacktab = QApplication::focusWidget();
        QTest::keyClick(&dlg, Qt::Key_Escape);
    });
    QCOMPARE(firstFocus, ok);
    QCOMPARE(afterTab, link);
    QVERIFY(defaultWhileOnLink);
    QCOMPARE(afterTwoTabs, ok);
    QCOMPARE(afterBacktab, link);
    QVERIFY2(unfocused != focused, "the focused link looks as it does without the focus");
}

// In the rows where the key leaves the box open, the expected result is that of the Escape sent
// afterwards. Ctrl+Enter on the link must do neither thing: it opens nothing and does not press
// OK, hence IDCANCEL.
void AboutDlgTest::keysOnTheFocusedControl_data()
{
    QTest::addColumn<bool>("onLink");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("result");  // after an Escape, if the key left it open
    const Qt::KeyboardModifiers none;
    QTest::newRow("Space on the link") << true << int(Qt::Key_Space) << none << true << IDCANCEL;
    QTest::newRow("Enter on the link") << true << int(Qt::Key_Return) << none << true << IDCANCEL;
    QTest::newRow("keypad Enter on the link")
        << true << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << true
        << IDCANCEL;
    QTest::newRow("Ctrl+Enter on the link")
        << true << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << false
        << IDCANCEL;
    QTest::newRow("a letter on the link") << true << int(Qt::Key_A) << none << false << IDCANCEL;
    QTest::newRow("Enter on OK") << false << int(Qt::Key_Return) << none << false << IDOK;
    QTest::newRow("Space on OK") << false << int(Qt::Key_Space) << none << false << IDOK;
}

void AboutDlgTest::keysOnTheFocusedControl()
{
    QFETCH(bool, onLink);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, opens);
    QFETCH(int, result);
    QList<QUrl> urls;
    CHyperLink::SetOpener([&](const QUrl& url) {
        urls << url;
        return true;
    });
    CAboutDlg dlg(LanscryAboutValues(TestIcon()));
    const int got = RunModal(dlg, [&] {
        // OK has the focus at first, so one Tab reaches the link and the OK rows need none.
        if (onLink)
            QTest::keyClick(&dlg, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        // Enter or Space on OK has already closed the box by now; only an open one still needs the
        // Escape.
        if (dlg.isVisible())
            QTest::keyClick(&dlg, Qt::Key_Escape);
    });
    QCOMPARE(got, result);
    QCOMPARE(urls, opens ? QList<QUrl>{QUrl(QString::fromLatin1(kAboutMakerUrl))} : QList<QUrl>{});
}

// A screen reader finds a focusable link named by its text, whose press
// action opens it.
void AboutDlgTest::linkForAScreenReader()
{
    QList<QUrl> urls;
    CHyperLink::SetOpener([&](const QUrl& url) {
        urls << url;
        return true;
    });
    CAboutDlg dlg(SetscapeAboutValues(TestIcon()));
    // The box is not shown here: role, name and press action must be available from the widget
    // alone.
    QAccessibleInterface* link = QAccessible::queryAccessibleInterface(&dlg.m_link);
    QVERIFY(link);
    QCOMPARE(link->role(), QAccessible::Link);
    QCOMPARE(link->text(QAccessible::Name), QString::fromLatin1(kAboutMakerUrl));
    QVERIFY(link->state().focusable);
    QAccessibleActionInterface* actions = link->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The URL is compared right after this call, so the press action has to open the link directly
    // and not through a queued event.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(urls, QList<QUrl>{QUrl(QString::fromLatin1(kAboutMakerUrl))});
}

// Shows the box twice and checks after each showing that its widgets are gone and that the number
// of top-level windows is back where it began. The second round would reveal anything the first
// had left.
void AboutDlgTest::openingTwiceLeavesNothingOver()
{
    const qsizetype topLevels = QApplication::topLevelWidgets().size();
    QCOMPARE(CountLiving(), 0);
    for (int showing = 0; showing < 2; ++showing) {
        // Becomes null when the button is destroyed. It is declared outside the inner block so
        // that it can be tested after the dialog's lifetime ends there.
        QPointer<QWidget> ok;
        {
            CAboutDlg dlg(SetscapeAboutValues(TestIcon()));
            ok = dlg.GetDlgItem(IDOK);
            QVERIFY(dlg.m_link.HandCursor());
            // The link font is made only when the link is painted: there is none after
            // construction, and grab() below forces a painting that must produce it.
            QVERIFY(!dlg.m_link.LinkFont());
            bool painted = false;
            const int got = RunModal(dlg, [&] {
                QVERIFY(QTest::qWaitForWindowExposed(&dlg));
                dlg.grab();
                painted = dlg.m_link.LinkFont().has_value();
                QTest::mouseClick(ok, Qt::LeftButton, {}, QPoint(3, 3));
            });
            QCOMPARE(got, IDOK);
            // Also catches an early return from the lambda, whose QVERIFY cannot leave this
            // function.
            QVERIFY(painted);
        }
        QVERIFY(ok.isNull());
        QCOMPARE(CountLiving(), 0);
        QCOMPARE(QApplication::topLevelWidgets().size(), topLevels);
    }
}

void AboutDlgTest::ownedByTheActiveWindow()
{
    QWidget main;
    main.resize(300, 200);
    main.show();
    main.activateWindow();
    // The box is given no parent, so it has to find its owner from the active window. Without this
    // wait there might not be one yet.
    QVERIFY(QTest::qWaitForWindowActive(&main));
    CAboutDlg dlg(SetscapeAboutValues(TestIcon()));
    QWindow* owner = nullptr;
    const int got = RunModal(dlg, [&] {
        // Read while the box is open, since its native window and the owner set on it are needed;
        // the comparison follows after closing.
        owner = dlg.windowHandle()->transientParent();
        QTest::keyClick(&dlg, Qt::Key_Escape);
    });
    QCOMPARE(got, IDCANCEL);
    QCOMPARE(owner, main.windowHandle());
}

// Supplies main() with the application object that the widgets need. The moc output is included
// below because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(AboutDlgTest)
#include "AboutDlgTest.moc"
