// SPDX-License-Identifier: GPL-3.0-or-later
#include "PickerAccessible.h"

#include "picker/ColorPicker.h"
#include "picker/ColorPopup.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPointer>

#include <array>
#include <climits>
#include <vector>

namespace picker {
namespace {

// Presents the picker and its popup to assistive technology through Qt's accessibility interfaces.
// The factory supplies an interface for each of the two widgets; the picker exposes its visible
// popup as a child, and the popup exposes its colour cells and custom entry as list items that
// exist only as interfaces. These hold no colour state of their own: names, states and rectangles
// are worked out from the widgets at each query. When the hot entry moves, the popup calls
// NotifyEntryFocus, which turns the entry index into a list child and raises a focus event. The
// names below must stay in the order of POPUP_COLORS, since one index serves both tables.
constexpr std::array<const char*, 16> kColorNames = {
    "White",  "Black",       "Light Grey", "Dark Grey",    "Red",  "Dark Red",
    "Yellow", "Dark Yellow", "Green",      "Dark Green",   "Cyan", "Dark Cyan",
    "Blue",   "Dark Blue",   "Magenta",    "Dark Magenta",
};

// After a removal the next character sits at i and the loop steps over it, so a doubled ampersand
// keeps one: "A && B" gives "A & B", while "&Text" gives "Text".
QString StripMnemonic(QString text)
{
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == u'&')
            text.remove(i, 1);
    }
    return text;
}

// The label of a control without text of its own: the label whose buddy it
// is, else the nearest label of the same parent above it (overlapping it
// horizontally) or on its left (overlapping it vertically).
QString LabelOf(const QWidget* w)
{
    const QWidget* parent = w->parentWidget();
    if (!parent)
        return {};
    const QList<QLabel*> labels = parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    for (const QLabel* label : labels) {
        if (label->buddy() == w)
            return StripMnemonic(label->text());
    }
    // Sibling geometries share the parent's coordinates, so they compare directly. QRect's
    // bottom() and right() are the last pixel inside, so a label ending at y = 19 above a control
    // starting at y = 25 has a gap of 6, and a touching one has 1.
    const QRect g = w->geometry();
    const QLabel* best = nullptr;
    int bestGap = INT_MAX;
    for (const QLabel* label : labels) {
        const QRect l = label->geometry();
        int gap = INT_MAX;
        if (l.bottom() < g.top() && l.left() <= g.right() && l.right() >= g.left())
            gap = g.top() - l.bottom();
        else if (l.right() < g.left() && l.top() <= g.bottom() && l.bottom() >= g.top())
            gap = g.left() - l.right();
        // The strict comparison keeps the first label found on a tie and passes over labels that
        // are neither above nor to the left, whose gap stays INT_MAX.
        if (gap < bestGap) {
            bestGap = gap;
            best = label;
        }
    }
    return best ? StripMnemonic(best->text()) : QString();
}

// The conversion puts red in the high colour byte and the mask drops alpha, so COLORREF 0x000000FF
// becomes "#ff0000". Zero padding keeps six digits for dark colours.
QString HexColor(COLORREF c)
{
    return QStringLiteral("#%1").arg(ColorrefToArgb(c) & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}

class PickerAccessible : public QAccessibleWidget {
public:
    explicit PickerAccessible(CColorPicker* picker)
        : QAccessibleWidget(picker, QAccessible::ButtonDropDown)
    {
    }

    CColorPicker* picker() const { return static_cast<CColorPicker*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            const QString own = widget()->accessibleName();
            return own.isEmpty() ? LabelOf(widget()) : own;
        }
        // Hovering in the popup does not alter this value: OnPopupMessage stores a colour only on
        // accept or cancel.
        case QAccessible::Value: return HexColor(picker()->m_color);
        // An explicit description replaces the spoken colour, which then remains available only as
        // the hex value. NotifyColorChanged announces changes of this text.
        case QAccessible::Description: {
            const QString own = widget()->accessibleDescription();
            return own.isEmpty() ? SpokenColor(picker()->m_color) : own;
        }
        default: return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        s.pressed = picker()->isDown();
        return s;
    }

    QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }
    // Both actions go through click(), so they reach OnClicked and open the popup just as a mouse
    // click does; other names are ignored.
    void doAction(const QString& name) override
    {
        if (name == pressAction() || name == showMenuAction())
            picker()->click();
    }

    // The open popup is the picker's child, as a drop-down list is its
    // combo box's: the application does not list popup windows, so a
    // reader walking the dialog finds the entries only here.
    int childCount() const override { return OpenPopup() ? 1 : 0; }
    QAccessibleInterface* child(int i) const override
    {
        CColorPopup* popup = i == 0 ? OpenPopup() : nullptr;
        return popup ? QAccessible::queryAccessibleInterface(popup) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        CColorPopup* popup = OpenPopup();
        return popup && child && child->object() == popup ? 0 : -1;
    }

private:
    // Visibility matters because a finished popup is hidden first and stays a child object until
    // its deferred deletion runs. It also drops out while hidden for the colour dialog on Wayland.
    CColorPopup* OpenPopup() const
    {
        for (CColorPopup* popup :
             picker()->findChildren<CColorPopup*>(Qt::FindDirectChildrenOnly)) {
            if (popup->isVisible())
                return popup;
        }
        return nullptr;
    }
};

// One entry of the popup: a colour cell or "Other ...".
class EntryAccessible : public QAccessibleInterface {
public:
    EntryAccessible(CColorPopup* popup, int index) : m_popup(popup), m_index(index) {}

    bool isValid() const override { return !m_popup.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_popup ? m_popup->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return m_popup ? QAccessible::queryAccessibleInterface(m_popup.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return EntryName(m_index);
        if (t == QAccessible::Description && m_index >= 0)
            return SpokenColor(POPUP_COLORS[static_cast<std::size_t>(m_index)]);
        return {};
    }

    // The layout rectangles are in the popup's client coordinates, while accessibility expects
    // screen coordinates; only the corner needs mapping, as the size is unchanged.
    QRect rect() const override
    {
        if (!m_popup)
            return {};
        const PickRect r = m_index == CUSTOM_INDEX ? m_popup->Layout().customRect
                                                   : CellRect(m_popup->Layout(), m_index);
        return QRect(m_popup->mapToGlobal(QPoint(r.left, r.top)), QSize(r.Width(), r.Height()));
    }

    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.focusable = true;
        s.selectable = true;
        if (!m_popup)
            return s;
        // The hot entry counts as focused although the keyboard focus stays on the popup widget.
        // With NO_INDEX (-1) no entry matches, since entries carry 0 to 15 or -2.
        s.focused = m_popup->HotIndex() == m_index;
        s.selected = m_popup->ChosenIndex() == m_index;
        return s;
    }

private:
    QPointer<CColorPopup> m_popup;
    int m_index;
};

// The popup: a list of its entries, colour cells first.
class PopupAccessible : public QAccessibleWidget {
public:
    explicit PopupAccessible(CColorPopup* popup) : QAccessibleWidget(popup, QAccessible::List) {}

    // The entries have no QObject whose destruction could remove them from Qt's registry, so the
    // list must delete them by id.
    ~PopupAccessible() override
    {
        for (QAccessible::Id id : m_ids)
            QAccessible::deleteAccessibleInterface(id);
    }

    CColorPopup* popup() const { return static_cast<CColorPopup*>(widget()); }

    int childCount() const override { return static_cast<int>(POPUP_COLORS.size()) + 1; }

    // Child i: colour i, the last one "Other ...".
    QAccessibleInterface* child(int i) const override
    {
        if (i < 0 || i >= childCount())
            return nullptr;
        // All entries are registered together on first use, and the vector is mutable because this
        // query is const. Positions 0 to 15 are the colours and 16 maps to CUSTOM_INDEX. Keeping
        // the ids gives the same interface pointer on every call, which the comparison in
        // indexOfChild relies on.
        if (m_ids.empty()) {
            for (int k = 0; k < childCount(); ++k) {
                const int index = k < static_cast<int>(POPUP_COLORS.size()) ? k : CUSTOM_INDEX;
                m_ids.push_back(
                    QAccessible::registerAccessibleInterface(new EntryAccessible(popup(), index)));
            }
        }
        return QAccessible::accessibleInterface(m_ids[static_cast<std::size_t>(i)]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            if (this->child(i) == child)
                return i;
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint q = popup()->mapFromGlobal(QPoint(x, y));
        // HitTest works in client coordinates. CUSTOM_INDEX is negative like NO_INDEX, so it has
        // to be tested before the sign decides between a cell and nothing.
        const int hit = HitTest(popup()->Layout(), PickPoint{q.x(), q.y()});
        if (hit == CUSTOM_INDEX)
            return child(childCount() - 1);
        return hit >= 0 ? child(hit) : nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return QStringLiteral("Colors");
        return QAccessibleWidget::text(t);
    }

    // Its picker, whose child it is while it shows.
    QAccessibleInterface* parent() const override
    {
        // Must agree with the picker's child(), so that walking up from the popup and down again
        // meets the same objects.
        if (QWidget* owner = popup()->parentWidget())
            return QAccessible::queryAccessibleInterface(owner);
        return QAccessibleWidget::parent();
    }

private:
    mutable std::vector<QAccessible::Id> m_ids;
};

// Qt asks with the class names along the object's inheritance chain, so a match makes the
// static_cast valid. Returning null lets Qt go on to other factories or base classes.
QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    if (className == QLatin1String("CColorPicker"))
        return new PickerAccessible(static_cast<CColorPicker*>(object));
    if (className == QLatin1String("CColorPopup"))
        return new PopupAccessible(static_cast<CColorPopup*>(object));
    return nullptr;
}

}  // namespace

void InstallAccessibleFactory()
{
    // Each picker constructor calls this; the static initialiser runs once, so the factory is
    // registered a single time and before any picker can open a popup.
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    (void)installed;
}

// A COLORREF holds red in its lowest byte, so 0x00008080 reads "Red 128, green 128, blue 0".
QString SpokenColor(COLORREF c)
{
    return QStringLiteral("Red %1, green %2, blue %3")
        .arg(c & 0xFFu)
        .arg((c >> 8) & 0xFFu)
        .arg((c >> 16) & 0xFFu);
}

// Gives an empty string for NO_INDEX and for anything beyond the table.
QString EntryName(int index)
{
    if (index == CUSTOM_INDEX)
        return QStringLiteral("Other ...");
    if (index >= 0 && index < static_cast<int>(kColorNames.size()))
        return QString::fromLatin1(kColorNames[static_cast<std::size_t>(index)]);
    return {};
}

// SetHotIndex stores the new hot index before calling this, so a client that queries the entry
// during the event already sees it as focused.
void NotifyEntryFocus(CColorPopup* popup, int index)
{
    // Without an assistive technology nothing listens: no interfaces made.
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(popup);
    if (!list)
        return;
    // CUSTOM_INDEX becomes the last child, 17 - 1 = 16; colour indices equal their positions.
    // NO_INDEX would yield a null child and end without an event.
    const int child = index == CUSTOM_INDEX ? list->childCount() - 1 : index;
    QAccessibleInterface* entry = list->child(child);
    if (!entry)
        return;
    // The entry has no object, so the event identifies it by its registered id; an unregistered
    // interface would not do here.
    QAccessibleEvent event(entry, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

}  // namespace picker
