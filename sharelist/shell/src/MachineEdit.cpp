#include "lanscry/MachineEdit.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStandardItemModel>
#include <QValidator>

#include <algorithm>

// Sees every change of the field's text before it stands: compares it with
// the text before the change to find what was inserted, then trims and
// upper-cases only that.
class CMachineValidator : public QValidator {
public:
    explicit CMachineValidator(CMachineEdit* edit) : QValidator(edit), m_edit(edit) {}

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
    CMachineEdit* m_edit;
};

CMachineEdit::CMachineEdit(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new CMachineValidator(this));
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) { m_accepted = t; });
}

void CMachineEdit::SetLimitText(int limit)
{
    m_limit = limit > 0 ? limit : 0x7FFFFFFE;
}

void CMachineEdit::SetWindowText(const QString& text)
{
    m_settingWhole = true;
    setText(text);
    m_accepted = text;
    m_settingWhole = false;
}

namespace {

// The list's roles: the name a pick puts in the field, and whether the row
// is a found machine.
constexpr int kNameRole = Qt::UserRole + 1;
constexpr int kFoundRole = Qt::UserRole + 2;

}  // namespace

void CMachineEdit::EnsureList()
{
    if (m_recent)
        return;
    // Attached with setWidget, not setCompleter: the field would open
    // the list at every keystroke, and Enter would then pick an entry
    // instead of pressing the default button.
    m_recentModel = new QStandardItemModel(this);
    m_recent = new QCompleter(m_recentModel, this);
    m_recent->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_recent->setCaseSensitivity(Qt::CaseInsensitive);
    m_recent->setCompletionRole(kNameRole);
    m_recent->setWidget(this);
    m_recent->popup()->installEventFilter(this);
    connect(m_recent, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            &CMachineEdit::PickEntry);
}

void CMachineEdit::SetRecentMachines(const QStringList& machines)
{
    EnsureList();
    m_recentNames = machines;
    RebuildList();
}

QStringList CMachineEdit::GetRecentMachines() const
{
    return m_recentNames;
}

void CMachineEdit::SetFoundMachines(const QList<FoundMachineEntry>& machines)
{
    EnsureList();
    m_found = machines;
    RebuildList();
}

void CMachineEdit::RebuildList()
{
    QAbstractItemView* view = m_recent->popup();
    const bool open = view->isVisible();
    const QModelIndex current = view->currentIndex();
    const QString currentName = current.isValid() ? current.data(kNameRole).toString() : QString();

    m_recentModel->clear();
    auto add = [this](const QString& name, const QString& shown, const QString& tip, bool found) {
        auto* item = new QStandardItem(shown);
        item->setData(name, kNameRole);
        item->setData(found, kFoundRole);
        if (!tip.isEmpty())
            item->setToolTip(tip);
        item->setEditable(false);
        m_recentModel->appendRow(item);
    };
    for (const QString& name : m_recentNames)
        add(name, name, QString(), false);
    for (const FoundMachineEntry& m : m_found) {
        const bool recent =
            std::any_of(m_recentNames.begin(), m_recentNames.end(), [&](const QString& r) {
                return r.compare(m.name, Qt::CaseInsensitive) == 0;
            });
        if (!recent)
            add(m.name, QStringLiteral("%1 (%2)").arg(m.name, m.how), m.addresses, true);
    }

    if (!open)
        return;
    if (m_recentModel->rowCount() == 0) {
        view->hide();
        return;
    }
    // The open list keeps its place: the same machine stays current.
    m_recent->complete();
    QAbstractItemModel* shown = m_recent->completionModel();
    int row = 0;
    for (int i = 0; i < shown->rowCount(); ++i)
        if (shown->index(i, 0).data(kNameRole).toString() == currentName) {
            row = i;
            break;
        }
    view->setCurrentIndex(shown->index(row, 0));
}

QWidget* CMachineEdit::RecentMachinesPopup() const
{
    return m_recent ? m_recent->popup() : nullptr;
}

void CMachineEdit::ShowRecentMachines()
{
    m_recent->setCompletionPrefix(QString());
    m_recent->complete();
    m_recent->popup()->setCurrentIndex(m_recent->completionModel()->index(0, 0));
}

void CMachineEdit::PickRecentMachine(const QString& machine)
{
    // As an edit, so that undo brings the earlier text back.
    selectAll();
    insert(machine);
}

void CMachineEdit::PickEntry(const QModelIndex& index)
{
    // Upper-cased here rather than by the validator: a text the validator
    // changes would cost the field its undo history.
    QString name = index.data(kNameRole).toString();
    for (QChar& c : name)
        c = c.toUpper();
    PickRecentMachine(name);
    emit machineChosen();
}

bool CMachineEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (m_recent && watched == m_recent->popup()) {
        if (event->type() == QEvent::Show)
            emit machineListShown();
        else if (event->type() == QEvent::Hide)
            emit machineListHidden();
    }
    return QLineEdit::eventFilter(watched, event);
}

void CMachineEdit::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods =
        event->modifiers() &
        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (event->key() == Qt::Key_Down && (mods == Qt::NoModifier || mods == Qt::AltModifier) &&
        m_recentModel && m_recentModel->rowCount() > 0 && !m_recent->popup()->isVisible()) {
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

void CMachineEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    if (!m_connectMenuText.isEmpty()) {
        menu->addSeparator();
        connect(menu->addAction(m_connectMenuText), &QAction::triggered, this,
                &CMachineEdit::connectMenuTriggered);
    }
    if (!m_extraMenuText.isEmpty()) {
        menu->addSeparator();
        connect(menu->addAction(m_extraMenuText), &QAction::triggered, this,
                &CMachineEdit::extraMenuTriggered);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
