// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/HyperLink.h"

#include "common/KeyModifiers.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <utility>

namespace {

// Shows a label as a link and opens its text as a file or URL. A left press, an unmodified Space,
// Return or Enter and the accessible press action all end in OnLButtonDown, which goes through
// OpenUrl and falls back to the clipboard. On painting, CtlColor reads the style and either
// prepares the painter for link drawing or leaves the work to QLabel. The opener hook is a single
// static shared by all links.
CHyperLink::Opener& OpenerHook()
{
    static CHyperLink::Opener hook;
    return hook;
}

bool OpenUrl(const QUrl& url)
{
    const CHyperLink::Opener& hook = OpenerHook();
    // An empty hook means the desktop's own handler, so SetOpener with an empty Opener restores
    // the default.
    return hook ? hook(url) : QDesktopServices::openUrl(url);
}

bool DrawnAsLink(std::uint32_t style)
{
    // The low byte is compared as a whole number, not bit by bit: 0x0102 gives 2 and is a link,
    // while SS_NOPREFIX (0x80) lifts the value above SS_RIGHT and leaves the text to QLabel.
    return (style & 0xFFu) <= SS_RIGHT;
}

Qt::Alignment HorizontalAlignment(std::uint32_t style)
{
    switch (style & 0x03u) {
    case SS_CENTER: return Qt::AlignHCenter;
    case SS_RIGHT: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

QColor LinkColor()
{
    // Red sits in the lowest byte, as in a COLORREF: 0x00FF0000 would come out as pure blue.
    return QColor(int(kLinkColorref & 0xFFu), int((kLinkColorref >> 8) & 0xFFu),
                  int((kLinkColorref >> 16) & 0xFFu));
}

// What a screen reader reads of the link: a link named by its text, whose
// press action opens it as a click does.
class HyperLinkAccessible : public QAccessibleWidget {
public:
    explicit HyperLinkAccessible(CHyperLink* link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        const auto* link = static_cast<const CHyperLink*>(widget());
        // An accessible name set on the widget wins over the link text.
        if (t == QAccessible::Name && link->accessibleName().isEmpty())
            return link->text();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override
    {
        if (actionName == pressAction())
            static_cast<CHyperLink*>(widget())->OnLButtonDown();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface* HyperLinkAccessibleFactory(const QString& className, QObject* object)
{
    // The class name must match before the cast; null lets Qt go on looking for another interface.
    if (className == QLatin1String("CHyperLink") && object && object->isWidgetType())
        return new HyperLinkAccessible(static_cast<CHyperLink*>(object));
    return nullptr;
}

void InstallAccessibleFactory()
{
    // The static's initialiser runs once, so further links do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(HyperLinkAccessibleFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace

QString CursorResourcePath(int cursorId)
{
    return QStringLiteral(":/cursors/%1.xpm").arg(cursorId);
}

CHyperLink::CHyperLink(int cursorId, QWidget* parent) : QLabel(parent)
{
    const QPixmap image(CursorResourcePath(cursorId));
    // With no image m_hCursor stays empty, and OnSetCursor then shows a blank cursor.
    if (!image.isNull())
        m_hCursor = QCursor(image, kHandCursorHotX, kHandCursorHotY);
    InstallAccessibleFactory();
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    SetStyle(SS_LEFT);
    OnSetCursor();
}

CHyperLink::~CHyperLink() = default;

void CHyperLink::SetStyle(std::uint32_t style)
{
    m_style = style;
    setAlignment(HorizontalAlignment(style) | Qt::AlignTop);
    update();
}

bool CHyperLink::CtlColor(QPainter& painter)
{
    if (!DrawnAsLink(m_style))
        return false;
    // The font is copied at the first link paint and kept, so a later setFont does not change how
    // the link is drawn.
    if (!m_font) {
        QFont underlined = font();
        underlined.setUnderline(true);
        // Every property counts as set, so that the painter takes none of
        // them from the control's font as it is later.
        underlined.setResolveMask(QFont::AllPropertiesResolved);
        m_font = underlined;
    }
    painter.setFont(*m_font);
    painter.setPen(LinkColor());
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setBrush(Qt::NoBrush);
    return true;
}

int CHyperLink::OnNcHitTest(const QPoint&) const
{
    return HTCLIENT;
}

bool CHyperLink::OnSetCursor()
{
    setCursor(m_hCursor ? *m_hCursor : QCursor(Qt::BlankCursor));
    return true;
}

void CHyperLink::OnLButtonDown()
{
    const QString target = text();
    // A relative name that exists as a file opens that file; anything else
    // is taken as a URL.
    const QUrl url = QUrl::fromUserInput(target, QDir::currentPath());
    // The text goes to the clipboard both when it makes no valid URL and when the opener reports
    // failure.
    const bool opened = url.isValid() && OpenUrl(url);
    if (!opened)
        QGuiApplication::clipboard()->setText(target);
}

void CHyperLink::SetOpener(Opener opener)
{
    OpenerHook() = std::move(opener);
}

bool CHyperLink::event(QEvent* event)
{
    // Entering sets the link's cursor again, replacing one set on the widget in between.
    if (event->type() == QEvent::Enter)
        OnSetCursor();
    return QLabel::event(event);
}

void CHyperLink::paintEvent(QPaintEvent* event)
{
    {
        // The inner block destroys this painter before QLabel::paintEvent starts its own; a widget
        // takes one active painter at a time.
        QPainter painter(this);
        if (CtlColor(painter)) {
            // Without SS_NOPREFIX an ampersand marks the next character.
            const int flags = int(alignment()) | Qt::TextWordWrap | Qt::TextShowMnemonic;
            painter.drawText(contentsRect(), flags, text());
            if (hasFocus()) {
                QStyleOptionFocusRect frame;
                frame.initFrom(this);
                // The frame hugs the wrapped text, one pixel wider on each side, and is cut to the
                // widget.
                frame.rect = painter.boundingRect(contentsRect(), flags, text())
                                 .adjusted(-1, 0, 1, 0)
                                 .intersected(rect());
                style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
            }
            return;
        }
    }
    QLabel::paintEvent(event);
}

void CHyperLink::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && OnNcHitTest(event->position().toPoint()) == HTCLIENT)
        OnLButtonDown();
    QLabel::mousePressEvent(event);
}

void CHyperLink::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // With a modifier held, the key goes on to QLabel.
    if (HeldModifiers(event) == Qt::NoModifier &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        OnLButtonDown();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}
