// SPDX-License-Identifier: GPL-3.0-or-later
#include "lanscry/MachineEdit.h"
#include "common/KeyModifiers.h"

#include "shares/MachineName.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSet>
#include <QStandardItemModel>
#include <QValidator>

#include <algorithm>
#include <functional>
#include <utility>

// Sees every change of the field's text before it stands: compares it with
// the text before the change to find what was inserted, then trims and
// upper-cases only that.
class MachineValidator : public QValidator {
public:
    explicit MachineValidator(MachineEdit* edit) : QValidator(edit), m_edit(edit) {}

    State validate(QString& input, int& pos) const override
    {
        if (m_edit->m_settingWhole)
            return Acceptable;
        const QString& before = m_edit->m_accepted;
        // The cursor stands after the inserted text; what follows it is
        // unchanged unless the edit says otherwise.
        qsizetype suffix = input.size() - pos;
        if (pos < 0 || pos > input.size() || suffix > before.size() ||
            !before.endsWith(QStringView(input).right(suffix))) {
            suffix = 0;
            while (suffix < before.size() && suffix < input.size() &&
                   before[before.size() - 1 - suffix] == input[input.size() - 1 - suffix])
                ++suffix;
        }
        qsizetype prefix = 0;
        const qsizetype maxPrefix = std::min(before.size(), input.size()) - suffix;
        while (prefix < maxPrefix && before[prefix] == input[prefix])
            ++prefix;
        const qsizetype kept = prefix + suffix;
        QString inserted = input.mid(prefix, input.size() - prefix - suffix);
        if (inserted.isEmpty())
            return Acceptable;
        const qsizetype room = std::max<qsizetype>(0, m_edit->m_limit - kept);
        if (room == 0)
            return Invalid;
        if (inserted.size() > room)
            inserted.truncate(room);
        for (QChar& c : inserted)
            c = c.toUpper();
        input = input.left(prefix) + inserted + input.right(suffix);
        pos = int(prefix + inserted.size());
        return Acceptable;
    }

private:
    MachineEdit* m_edit;
};

MachineEdit::MachineEdit(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new MachineValidator(this));
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) { m_accepted = t; });
}

void MachineEdit::SetLimitText(int limit)
{
    m_limit = limit > 0 ? limit : 0x7FFFFFFE;
}

void MachineEdit::SetWindowText(const QString& text)
{
    m_settingWhole = true;
    setText(text);
    m_accepted = text;
    m_settingWhole = false;
}

namespace {

// The list's roles: the name a pick puts in the field, and the kind of row.
constexpr int kNameRole = Qt::UserRole + 1;
constexpr int kKindRole = Qt::UserRole + 2;

// At most this many rows show at once; more scroll.
constexpr int kVisibleRows = 7;

}  // namespace

// The open list: a popup list view over the field's model. It says when a
// mouse button goes down on it and when the press has been handled, so that
// the model can hold its changes in between: a row inserted above the one
// pressed would otherwise move it from under the pointer, and the release
// would fall on another row.
class MachineListView : public QListView {
public:
    MachineListView(QWidget* owner, std::function<void()> pressEnded)
        : QListView(owner), m_pressEnded(std::move(pressEnded))
    {
    }

    bool ButtonDown() const { return m_buttonDown; }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        m_buttonDown = true;
        // Rows that changed since the event loop last came round are not
        // laid out yet, and the view reads its scroll offset before it lays
        // them out: in a scrolled list the press would find no row, or
        // another one, and the click would pick nothing.
        executeDelayedItemsLayout();
        QListView::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A click is picked inside the base class's handler; the held
        // changes come after it.
        QListView::mouseReleaseEvent(event);
        EndPress();
    }
    void hideEvent(QHideEvent* event) override
    {
        QListView::hideEvent(event);
        EndPress();
    }

private:
    void EndPress()
    {
        if (!m_buttonDown)
            return;
        m_buttonDown = false;
        m_pressEnded();
    }

    std::function<void()> m_pressEnded;
    bool m_buttonDown = false;
};

// One row of the list; kind and name tell rows apart across updates. A
// note is a line of text that cannot be picked.
struct MachineEdit::ListRow {
    enum Kind { Recent, Found, Note };
    Kind kind = Recent;
    QString name;
    QString shown;
    QString tip;
};

void MachineEdit::EnsureList()
{
    if (m_list)
        return;
    // A popup of our own rather than a QCompleter's: the completer's model
    // is rebuilt at every change of the rows it completes from, which drops
    // the press in progress, so a click made while machines arrive picks
    // nothing. Nor is the field given a completer: it would open the list at
    // every keystroke, and Enter would pick an entry instead of pressing the
    // default button.
    m_list = new MachineListView(this, [this] {
        if (m_updateHeld)
            UpdateList();
    });
    m_listModel = new QStandardItemModel(this);
    m_list->setWindowFlag(Qt::Popup);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFocusProxy(this);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(true);
    m_list->setModel(m_listModel);
    m_list->installEventFilter(this);
    connect(m_list, &QAbstractItemView::clicked, this, &MachineEdit::PickEntry);
}

void MachineEdit::SetRecentMachines(const QStringList& machines)
{
    EnsureList();
    m_recentNames = machines;
    UpdateList();
}

QStringList MachineEdit::GetRecentMachines() const
{
    return m_recentNames;
}

void MachineEdit::SetFoundMachines(const QList<FoundMachineEntry>& machines)
{
    EnsureList();
    m_found = machines;
    UpdateList();
}

void MachineEdit::SetSearchingText(const QString& text)
{
    EnsureList();
    m_searchingText = text;
    UpdateList();
}

QList<MachineEdit::ListRow> MachineEdit::ListRows() const
{
    QList<ListRow> rows;
    for (const QString& name : m_recentNames)
        rows.append({ListRow::Recent, name, name, QString()});
    for (const FoundMachineEntry& m : m_found) {
        const std::u16string key = MachineKey(m.name.toStdU16String());
        const bool recent =
            std::any_of(m_recentNames.begin(), m_recentNames.end(),
                        [&](const QString& r) { return MachineKey(r.toStdU16String()) == key; });
        if (!recent)
            rows.append({ListRow::Found, m.name, QStringLiteral("%1 (%2)").arg(m.name, m.how),
                         m.addresses});
    }
    if (rows.isEmpty() && !m_searchingText.isEmpty())
        rows.append({ListRow::Note, QString(), m_searchingText, QString()});
    return rows;
}

void MachineEdit::UpdateList()
{
    if (m_list->ButtonDown()) {
        m_updateHeld = true;
        return;
    }
    m_updateHeld = false;
    SyncModel(ListRows());
    if (!m_list->isVisible())
        return;
    if (m_listModel->rowCount() == 0) {
        m_list->hide();
        return;
    }
    if (!IsPickable(m_list->currentIndex()))
        MakeFirstPickableCurrent();
    PlaceList();
}

namespace {

QString RowKey(int kind, const QString& name)
{
    return QString::number(kind) + u':' + name;
}

QString RowKey(const QStandardItem* item)
{
    return RowKey(item->data(kKindRole).toInt(), item->data(kNameRole).toString());
}

}  // namespace

void MachineEdit::SyncModel(const QList<ListRow>& rows)
{
    // The model is changed row by row, never reset: the view's current
    // entry, selection and scroll position follow the rows they belong to.
    QSet<QString> wanted;
    for (const ListRow& row : rows)
        wanted.insert(RowKey(row.kind, row.name));
    QSet<QString> present;
    for (int i = m_listModel->rowCount() - 1; i >= 0; --i) {
        const QString key = RowKey(m_listModel->item(i));
        if (wanted.contains(key))
            present.insert(key);
        else
            m_listModel->removeRow(i);
    }
    // Rows before `i` are in their places; a wanted row already present
    // stands at `i` or after it.
    for (int i = 0; i < rows.size(); ++i) {
        const QString key = RowKey(rows[i].kind, rows[i].name);
        if (!present.contains(key)) {
            auto* item = new QStandardItem;
            SetRow(item, rows[i]);
            m_listModel->insertRow(i, item);
            continue;
        }
        int at = i;
        while (RowKey(m_listModel->item(at)) != key)
            ++at;
        if (at != i)
            m_listModel->insertRow(i, m_listModel->takeRow(at));
        SetRow(m_listModel->item(i), rows[i]);
    }
}

void MachineEdit::SetRow(QStandardItem* item, const ListRow& row)
{
    // Only what differs is set: every change repaints the open list.
    const auto set = [item](int role, const QVariant& value) {
        if (item->data(role) != value)
            item->setData(value, role);
    };
    set(Qt::DisplayRole, row.shown);
    set(kNameRole, row.name);
    set(kKindRole, int(row.kind));
    set(Qt::ToolTipRole, row.tip.isEmpty() ? QVariant() : QVariant(row.tip));
    const Qt::ItemFlags flags =
        row.kind == ListRow::Note ? Qt::NoItemFlags : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (item->flags() != flags)
        item->setFlags(flags);
}

bool MachineEdit::IsPickable(const QModelIndex& index) const
{
    return index.isValid() && index.model() == m_listModel && (index.flags() & Qt::ItemIsEnabled);
}

void MachineEdit::MakeFirstPickableCurrent()
{
    for (int i = 0; i < m_listModel->rowCount(); ++i) {
        const QModelIndex index = m_listModel->index(i, 0);
        if (IsPickable(index)) {
            m_list->setCurrentIndex(index);
            return;
        }
    }
    m_list->setCurrentIndex(QModelIndex());
}

void MachineEdit::PlaceList()
{
    // Below the field and as wide as it, or above it where the screen has
    // no room below.
    const QRect screen = this->screen()->availableGeometry();
    const int rows = std::min(kVisibleRows, m_listModel->rowCount());
    int h = m_list->sizeHintForRow(0) * rows + 2 * m_list->frameWidth();
    const int w = std::min(width(), screen.width());
    QPoint pos = mapToGlobal(QPoint(0, height() - 2));
    pos.setX(std::clamp(pos.x(), screen.left(), screen.right() + 1 - w));
    const int above = pos.y() - height() - screen.top() + 2;
    const int below = screen.bottom() - pos.y();
    if (h > below) {
        h = std::min(std::max(above, below), h);
        if (above > below)
            pos.setY(pos.y() - h - height() + 2);
    }
    m_list->setGeometry(pos.x(), pos.y(), w, h);
}

QWidget* MachineEdit::RecentMachinesPopup() const
{
    return m_list;
}

void MachineEdit::ShowRecentMachines()
{
    MakeFirstPickableCurrent();
    m_list->scrollToTop();
    PlaceList();
    m_list->show();
}

void MachineEdit::PickRecentMachine(const QString& machine)
{
    // As an edit, so that undo brings the earlier text back.
    selectAll();
    insert(machine);
}

void MachineEdit::PickEntry(const QModelIndex& index)
{
    if (!IsPickable(index))
        return;
    // Upper-cased here rather than by the validator: a text the validator
    // changes would cost the field its undo history.
    QString name = index.data(kNameRole).toString();
    for (QChar& c : name)
        c = c.toUpper();
    m_list->hide();
    PickRecentMachine(name);
    emit machineChosen();
}

bool MachineEdit::ListKeyPress(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: return false;  // the view moves the current entry
    case Qt::Key_Home:
    case Qt::Key_End:
        if (ctrl)
            return false;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter: PickEntry(m_list->currentIndex()); return true;
    case Qt::Key_Escape: m_list->hide(); return true;
    default: break;
    }
    // The field handles the rest as if the list were closed, past the
    // application's event filters (its F5 would refresh), and the list
    // closes when the focus leaves the field (Tab).
    event->setAccepted(true);
    QLineEdit::event(event);
    if (!hasFocus())
        m_list->hide();
    return true;
}

bool MachineEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (m_list && watched == m_list) {
        switch (event->type()) {
        case QEvent::Show: emit machineListShown(); break;
        case QEvent::Hide: emit machineListHidden(); break;
        case QEvent::KeyPress: return ListKeyPress(static_cast<QKeyEvent*>(event));
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod: QLineEdit::event(event); return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // A popup receives the presses outside it too; they close it.
            if (!m_list->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
                m_list->hide();
                return true;
            }
            break;
        default: break;
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

void MachineEdit::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = HeldModifiers(event);
    if (event->key() == Qt::Key_Down && (mods == Qt::NoModifier || mods == Qt::AltModifier) &&
        m_list && m_listModel->rowCount() > 0 && !m_list->isVisible()) {
        ShowRecentMachines();
        event->accept();
        return;
    }
    // Typed letters are upper-cased before the field sees them, so the
    // field's undo history stays intact.
    const QString text = event->text();
    const QString upper = text.toUpper();
    if (!text.isEmpty() && upper != text && upper.size() == text.size()) {
        QKeyEvent upperEvent(event->type(), event->key(), event->modifiers(), upper,
                             event->isAutoRepeat(), ushort(event->count()));
        QLineEdit::keyPressEvent(&upperEvent);
        event->setAccepted(upperEvent.isAccepted());
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void MachineEdit::focusOutEvent(QFocusEvent* event)
{
    // The list opening takes no focus from the field: its cursor and
    // selection stay as they are.
    if (event->reason() == Qt::PopupFocusReason && m_list && m_list->isVisible())
        return;
    QLineEdit::focusOutEvent(event);
}

void MachineEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    if (!m_connectMenuText.isEmpty()) {
        menu->addSeparator();
        connect(menu->addAction(m_connectMenuText), &QAction::triggered, this,
                &MachineEdit::connectMenuTriggered);
    }
    if (!m_extraMenuText.isEmpty()) {
        menu->addSeparator();
        connect(menu->addAction(m_extraMenuText), &QAction::triggered, this,
                &MachineEdit::extraMenuTriggered);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
