// SPDX-License-Identifier: GPL-3.0-or-later
// CHyperLink on a real widget tree: opening, the clipboard fallback, the style
// rule read from rendered pixels, the underlined font and the hand cursor.
#include "common/HyperLink.h"
#include "testsupport/LinkPixels.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

// Shows a CHyperLink inside a parent window, sends it mouse events through that window, and checks
// what was opened, what the clipboard holds and what was painted. The opener is static state
// shared by the links, so a recorder installs itself for one test and is removed afterwards. The
// clipboard is reset before each test, so a changed text reveals the failure path. Font and colour
// checks depend on a paint having happened first.
const QString kUrl = QStringLiteral("https://www.quillmoor.example/");
const QString kSentinel = QStringLiteral("clipboard before the click");

// A link on a parent with a known background, shown on screen.
struct LinkFixture {
    // Owns the link: Qt deletes child widgets with their parent, so the raw pointer below needs no
    // delete.
    QWidget parent;
    CHyperLink* link;

    explicit LinkFixture(int cursorId = 132, std::uint32_t style = SS_LEFT)
    {
        parent.setAutoFillBackground(true);
        QPalette palette = parent.palette();
        palette.setColor(QPalette::Window, kTestBackground);
        // Default-coloured link text then comes out black, which the pixel counts can tell from
        // the blue of a link.
        palette.setColor(QPalette::WindowText, Qt::black);
        parent.setPalette(palette);
        // A fixed family and size keep the ink measurements from following the desktop's default
        // font.
        parent.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        parent.resize(460, 60);
        link = new CHyperLink(cursorId, &parent);
        link->setGeometry(10, 10, 420, 24);
        link->setText(kUrl);
        link->SetStyle(style);
        // Showing also creates the window handle that Press needs; tests still wait for exposure
        // before they click.
        parent.show();
    }

    // Grabs the parent rather than the link, so that places the link leaves unpainted show the
    // parent's background. Areas to be measured are therefore in parent coordinates.
    QImage Render() { return parent.grab().toImage(); }
};

// Records what the link asks to open and answers with `result`.
struct OpenRecorder {
    QList<QUrl> urls;
    bool result = true;
    OpenRecorder()
    {
        // The lambda holds this recorder's address, so the recorder must stay in place until its
        // destructor clears the opener.
        CHyperLink::SetOpener([this](const QUrl& url) {
            urls << url;
            return result;
        });
    }
    ~OpenRecorder() { CHyperLink::SetOpener({}); }
};

// Sends press and release to the top-level window, not to the link, so Qt's own lookup must find
// the link under the point. With the link at (10, 10), a point (5, 5) arrives at (15, 15).
void Press(LinkFixture& f, QPoint inLink, Qt::MouseButton button = Qt::LeftButton)
{
    const QPoint at = f.link->mapTo(&f.parent, inLink);
    QTest::mousePress(f.parent.windowHandle(), button, {}, at);
    QTest::mouseRelease(f.parent.windowHandle(), button, {}, at);
}

}  // namespace

// Receives URLs through Qt's own URL-handler registry.
class UrlReceiver : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Must stay a slot of this name, because the handler registry calls it by the string
    // "handleUrl".
    void handleUrl(const QUrl& url) { urls << url; }
};

class HyperLinkTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each data row, so no row sees the clipboard text an earlier one left.
    void init() { QGuiApplication::clipboard()->setText(kSentinel); }
    void cleanup() { CHyperLink::SetOpener({}); }

    void opensCurrentTextAndLeavesClipboard_data();
    void opensCurrentTextAndLeavesClipboard();
    void failurePutsExactTextOnClipboard_data();
    void failurePutsExactTextOnClipboard();
    void opensThroughDesktopServices();
    void otherButtonsDoNothing();
    void everyPointIsTheLink();
    void styleRule_data();
    void styleRule();
    void underlinedFontMadeOnFirstColouringOnly();
    void handCursor_data();
    void handCursor();
    void missingCursorLeavesBlankCursor();
};

void HyperLinkTest::opensCurrentTextAndLeavesClipboard_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("web address") << kUrl;
    // Ampersands can mark shortcut keys in control text; this one must reach the opener unchanged.
    QTest::newRow("query with ampersand")
        << QStringLiteral("https://www.quillmoor.example/a?b=1&c=2");
    QTest::newRow("mail address") << QStringLiteral("mailto:info@quillmoor.example");
}

void HyperLinkTest::opensCurrentTextAndLeavesClipboard()
{
    QFETCH(QString, text);
    LinkFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.parent));
    OpenRecorder opener;
    f.link->setText(text);  // the text at click time is what opens
    Press(f, QPoint(5, 5));
    QCOMPARE(opener.urls.size(), 1);
    QCOMPARE(opener.urls.front().toString(), text);
    // The recorder answered true, so the clipboard must be untouched.
    QCOMPARE(QGuiApplication::clipboard()->text(), kSentinel);
}

void HyperLinkTest::failurePutsExactTextOnClipboard_data()
{
    QTest::addColumn<QString>("text");
    // Whether the text gets as far as the opener; the clipboard must receive it either way.
    QTest::addColumn<bool>("opens");
    QTest::newRow("web address") << kUrl << true;
    QTest::newRow("non-ASCII and spaces")
        << QStringLiteral("https://www.quillmoor.example/\u00e4 \u00f6\u20ac") << true;
    QTest::newRow("surrounding blanks kept") << QStringLiteral("  https://x.example/\t") << true;
    QTest::newRow("not a URL") << QStringLiteral("not an address") << false;
    // Even an empty text replaces the sentinel, so the clipboard must end up empty.
    QTest::newRow("empty text") << QString() << false;
}

void HyperLinkTest::failurePutsExactTextOnClipboard()
{
    QFETCH(QString, text);
    QFETCH(bool, opens);
    LinkFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.parent));
    OpenRecorder opener;
    opener.result = false;
    f.link->setText(text);
    Press(f, QPoint(5, 5));
    // Text refused as an address never reaches the opener, yet takes the same clipboard fallback
    // as a refused open.
    QCOMPARE(opener.urls.size(), opens ? 1 : 0);
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
}

void HyperLinkTest::opensThroughDesktopServices()
{
    LinkFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.parent));
    UrlReceiver receiver;
    // No recorder is installed here, so the click takes the default route through Qt, which hands
    // https addresses to the receiver.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &receiver, "handleUrl");
    Press(f, QPoint(5, 5));
    // Unregister before comparing: a failing QCOMPARE returns at once and would skip this line.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(receiver.urls, QList<QUrl>{QUrl(kUrl)});
    QCOMPARE(QGuiApplication::clipboard()->text(), kSentinel);
}

void HyperLinkTest::otherButtonsDoNothing()
{
    LinkFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.parent));
    OpenRecorder opener;
    // With a refusing opener, a wrongly handled button would show up in the clipboard as well as
    // in the recorded list.
    opener.result = false;
    Press(f, QPoint(5, 5), Qt::RightButton);
    Press(f, QPoint(5, 5), Qt::MiddleButton);
    QVERIFY(opener.urls.isEmpty());
    QCOMPARE(QGuiApplication::clipboard()->text(), kSentinel);
}

void HyperLinkTest::everyPointIsTheLink()
{
    LinkFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.parent));
    OpenRecorder opener;
    const int w = f.link->width();
    const int h = f.link->height();
    // Corners, the centre and blank space right of the text.
    const QList<QPoint> points{{0, 0},         {w - 1, 0},     {0, h - 1},
                               {w - 1, h - 1}, {w / 2, h / 2}, {w - 10, h / 2}};
    for (const QPoint& p : points) {
        const QPoint inParent = f.link->mapTo(&f.parent, p);
        QWidget* under = f.parent.childAt(inParent);
        QCOMPARE(under, f.link);
        QCOMPARE(under->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(under->cursor().hotSpot(), QPoint(6, 0));
        // The point is in the link's own coordinates, unlike the one given to childAt.
        QCOMPARE(f.link->OnNcHitTest(p), HTCLIENT);
        // Cleared for each point, so every click must open the address exactly once.
        opener.urls.clear();
        Press(f, p);
        QCOMPARE(opener.urls, QList<QUrl>{QUrl(kUrl)});
    }
}

void HyperLinkTest::styleRule_data()
{
    QTest::addColumn<quint32>("style");
    // True when the low byte of the style is exactly SS_LEFT, SS_CENTER or SS_RIGHT; the higher
    // window bits do not count.
    QTest::addColumn<bool>("asLink");
    QTest::addColumn<int>("align");  // Qt::AlignLeft, AlignHCenter or AlignRight
    QTest::newRow("SS_LEFT") << quint32(SS_LEFT) << true << int(Qt::AlignLeft);
    QTest::newRow("SS_CENTER") << quint32(SS_CENTER) << true << int(Qt::AlignHCenter);
    QTest::newRow("SS_RIGHT") << quint32(SS_RIGHT) << true << int(Qt::AlignRight);
    QTest::newRow("window bits, SS_RIGHT")
        << quint32(0x50000000u | SS_RIGHT) << true << int(Qt::AlignRight);
    // SS_NOPREFIX lies within the low byte, so it turns off the link colouring, while the next row
    // shows that the alignment still applies.
    QTest::newRow("SS_NOPREFIX") << quint32(SS_NOPREFIX) << false << int(Qt::AlignLeft);
    QTest::newRow("SS_NOPREFIX | SS_CENTER")
        << quint32(SS_NOPREFIX | SS_CENTER) << false << int(Qt::AlignHCenter);
    // 3 has the bits of both SS_CENTER and SS_RIGHT, yet must count as neither.
    QTest::newRow("low byte 3") << quint32(0x03) << false << int(Qt::AlignLeft);
    QTest::newRow("low byte 0x0B") << quint32(0x0B) << false << int(Qt::AlignLeft);
}

void HyperLinkTest::styleRule()
{
    QFETCH(quint32, style);
    QFETCH(bool, asLink);
    QFETCH(int, align);
    LinkFixture f(132, style);
    QVERIFY(QTest::qWaitForWindowExposed(&f.parent));
    // The whole style value comes back, including bits the colouring rule ignores.
    QCOMPARE(f.link->GetStyle(), style);

    // The control is 420 by 24, or 10080 pixels, so more than 5040 of them must still show the
    // background.
    const QRect area = f.link->geometry();
    const InkSummary ink = SummariseInk(f.Render(), area);
    // No background of its own: most of the control shows the parent.
    QVERIFY2(ink.background > area.width() * area.height() / 2, "background painted over");
    // Valid only after the Render above, since it is painting in link colours that creates the
    // font.
    QCOMPARE(f.link->LinkFont().has_value(), asLink);
    if (asLink) {
        QVERIFY(ink.bluePixels > 50);
        QCOMPARE(ink.darkPixels, 0);
        // The underline: one row of blue across the text.
        QVERIFY2(ink.longestBlueRow >= ink.blueBounds.width() * 9 / 10,
                 qPrintable(QStringLiteral("longest row %1 of %2")
                                .arg(ink.longestBlueRow)
                                .arg(ink.blueBounds.width())));
        QVERIFY(f.link->LinkFont()->underline());
    } else {
        QCOMPARE(ink.bluePixels, 0);
        QVERIFY(ink.darkPixels > 50);
    }

    // Where the text sits shows the horizontal alignment.
    const QRect inkBounds = asLink ? ink.blueBounds : QRect();
    // Blue ink gives bounds to measure; for default-coloured text the alignment flag is checked
    // instead.
    if (asLink) {
        const int leftGap = inkBounds.left() - area.left();
        // QRect::right() is the last column inside, so flush ink gives a gap of 0. The control
        // ends at column 429; ink ending at 427 leaves 2, within the 3 allowed.
        const int rightGap = area.right() - inkBounds.right();
        if (align == Qt::AlignLeft)
            QVERIFY(leftGap <= 3);
        else if (align == Qt::AlignRight)
            QVERIFY(rightGap <= 3);
        else
            QVERIFY(qAbs(leftGap - rightGap) <= 3);
    } else {
        QCOMPARE(int(f.link->alignment() & Qt::AlignHorizontal_Mask), align);
    }

    // Cursor and click behave as a link whatever the colouring.
    QCOMPARE(f.link->cursor().hotSpot(), QPoint(6, 0));
    OpenRecorder opener;
    Press(f, QPoint(3, 3));
    QCOMPARE(opener.urls, QList<QUrl>{QUrl(kUrl)});
}

// Follows the font through its life: absent after a default-coloured paint, made by the first
// link-coloured one, then kept even when the widget's font changes.
void HyperLinkTest::underlinedFontMadeOnFirstColouringOnly()
{
    LinkFixture f;
    const QFont original = f.link->font();
    // Must come before the wait, which processes events: a paint in the fixture's SS_LEFT style
    // would already make the font.
    f.link->SetStyle(SS_NOPREFIX);
    QVERIFY(QTest::qWaitForWindowExposed(&f.parent));
    const QRect area = f.link->geometry();
    // Forces a paint, so a missing font cannot merely mean that nothing was drawn.
    f.Render();
    QVERIFY2(!f.link->LinkFont(), "a default-coloured paint made the font");

    f.link->SetStyle(SS_LEFT);
    const QImage first = f.Render().copy(area);
    QVERIFY(f.link->LinkFont());
    // A copy, so the later comparison would notice the link replacing its font.
    const QFont made = *f.link->LinkFont();
    QVERIFY(made.underline());
    QCOMPARE(made.family(), original.family());
    QCOMPARE(made.pointSizeF(), original.pointSizeF());
    QCOMPARE(made.weight(), original.weight());

    QFont bigger(original);
    bigger.setPointSize(20);
    bigger.setBold(true);
    // 20 points and bold would visibly change the text, so identical images show that the kept
    // font is still used.
    f.link->setFont(bigger);
    const QImage second = f.Render().copy(area);
    QCOMPARE(*f.link->LinkFont(), made);
    QCOMPARE(second, first);

    // A colouring request selects the kept font, blue, and no background.
    QImage canvas(10, 10, QImage::Format_RGB32);
    // Declared after the canvas and so destroyed before it, as a painter must end before its image
    // goes.
    QPainter painter(&canvas);
    QVERIFY(f.link->CtlColor(painter));
    QCOMPARE(painter.font(), made);
    QCOMPARE(painter.pen().color(), QColor(0, 0, 255));
    QCOMPARE(painter.backgroundMode(), Qt::TransparentMode);
    QCOMPARE(painter.brush().style(), Qt::NoBrush);
}

void HyperLinkTest::handCursor_data()
{
    QTest::addColumn<int>("cursorId");
    QTest::newRow("Lanscry 131") << 131;
    QTest::newRow("Setscape 132") << 132;
}

void HyperLinkTest::handCursor()
{
    QFETCH(int, cursorId);
    // Neither parented nor shown: the cursor has to be ready once the constructor returns.
    CHyperLink link(cursorId);
    // Stops the test before the dereference below if no cursor was loaded.
    QVERIFY(link.HandCursor());
    const QCursor& hand = *link.HandCursor();
    QCOMPARE(hand.shape(), Qt::BitmapCursor);
    QCOMPARE(hand.hotSpot(), QPoint(6, 0));
    QCOMPARE(link.cursor().hotSpot(), QPoint(6, 0));
    // Equal cache keys mean the widget's cursor carries the very same pixmap, not just one with
    // the same hot spot.
    QCOMPARE(link.cursor().pixmap().cacheKey(), hand.pixmap().cacheKey());

    const QImage image = hand.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(32, 32));
    // Each pixel must be fully transparent, opaque black or opaque white; the counts then rule out
    // an empty or one-coloured image.
    int black = 0, white = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) == 0)
                continue;
            QCOMPARE(qAlpha(p), 255);
            if ((p & 0xFFFFFFu) == 0)
                ++black;
            else if ((p & 0xFFFFFFu) == 0xFFFFFFu)
                ++white;
            else
                QFAIL(qPrintable(QStringLiteral("colour %1 at %2,%3").arg(p, 0, 16).arg(x).arg(y)));
        }
    QVERIFY(black > 40 && white > 100);
    // The hot spot is the black tip of the finger, with nothing above or
    // beside it at the top edge.
    QCOMPARE(image.pixel(6, 0), qRgba(0, 0, 0, 255));
    QCOMPARE(qAlpha(image.pixel(4, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(9, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(31, 31)), 0);
}

// An unknown cursor id costs only the pointer's picture: the cursor is blank, but a click still
// opens the address.
void HyperLinkTest::missingCursorLeavesBlankCursor()
{
    LinkFixture f(999);
    QVERIFY(QTest::qWaitForWindowExposed(&f.parent));
    QVERIFY(!f.link->HandCursor());
    QCOMPARE(f.link->cursor().shape(), Qt::BlankCursor);
    OpenRecorder opener;
    Press(f, QPoint(5, 5));
    QCOMPARE(opener.urls.size(), 1);
}

// Supplies main() with the application object; the moc output follows because the Q_OBJECT classes
// are defined in this source file.
QTEST_MAIN(HyperLinkTest)
#include "HyperLinkTest.moc"
