// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// MachineEdit: the Machine field. Text set by the program stands whole;
// what the user types, pastes or drops is cut so the field holds at most
// the text limit, and its letters are upper-cased. Down or Alt+Down opens a
// list of the recent machines, then the machines found on the network, each
// with how it was found; it never opens by itself while the user types.
//
// With nothing to list, Down opens the list with the one line that
// SetSearchingText gives: the dialog gives one while it has a finder, since
// opening the list then starts a round and rounds follow each other while it
// is open. That line cannot be picked; machines that arrive replace it.
// Without such a line (no finder, so nothing is being looked for) Down with
// nothing to list opens nothing, and the field's keys are the dialog's.
//
// The open list takes the keys: Up, Down, Page Up, Page Down, Ctrl+Home and
// Ctrl+End move in it, Return or Enter picks the current entry, a click
// picks the entry clicked, Escape closes the list and nothing else; other
// keys go to the field. The list is a popup over the field's own model,
// which changes in place as machines arrive (the current entry stays the
// same machine) and holds its changes while a mouse button is down on the
// list, so the entry pressed is the entry released.

#include <QLineEdit>
#include <QStringList>

class MachineListView;
class QModelIndex;
class QStandardItem;
class QStandardItemModel;

// A machine found on the network, as the list shows it.
struct FoundMachineEntry {
    QString name;       // what a pick puts in the field
    QString how;        // how it was found, e.g. "WS-Discovery, mDNS"
    QString addresses;  // the list's tool tip
};

class MachineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MachineEdit(QWidget* parent = nullptr);

    // EM_LIMITTEXT: limits what the user adds, never text the program sets.
    void SetLimitText(int limit);
    int GetLimitText() const { return m_limit; }

    // Sets the text unchanged, whatever its length or case.
    void SetWindowText(const QString& text);

    // The machines the list offers, in order. An empty list opens nothing.
    void SetRecentMachines(const QStringList& machines);
    QStringList GetRecentMachines() const;
    // The machines found, listed after the recent ones; one that is a recent
    // machine (the same MachineKey: "nas.local" for "NAS") is listed once, as
    // recent.
    void SetFoundMachines(const QList<FoundMachineEntry>& machines);
    // The line the list shows while it has nothing else to show (empty:
    // none). When machines replace it, the first of them becomes current.
    void SetSearchingText(const QString& text);
    // The list's popup (a QListView), or null before there is one.
    QWidget* RecentMachinesPopup() const;

    // Appends the About entry to the field's own context menu.
    void SetExtraMenuText(const QString& text) { m_extraMenuText = text; }
    // An entry above the separator that precedes the About entry.
    void SetConnectMenuText(const QString& text) { m_connectMenuText = text; }

signals:
    void extraMenuTriggered();
    void connectMenuTriggered();
    // A machine was picked from the list (recent or found); its name stands
    // in the field.
    void machineChosen();
    void machineListShown();
    void machineListHidden();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class MachineValidator;
    struct ListRow;
    QList<ListRow> ListRows() const;
    void EnsureList();
    void UpdateList();
    void SyncModel(const QList<ListRow>& rows);
    static void SetRow(QStandardItem* item, const ListRow& row);
    bool IsPickable(const QModelIndex& index) const;
    void MakeFirstPickableCurrent();
    void PlaceList();
    void ShowRecentMachines();
    bool ListKeyPress(QKeyEvent* event);
    void PickRecentMachine(const QString& machine);
    void PickEntry(const QModelIndex& index);

    QStandardItemModel* m_listModel = nullptr;  // the rows the list shows
    MachineListView* m_list = nullptr;          // the popup over them
    QStringList m_recentNames;
    QList<FoundMachineEntry> m_found;
    QString m_searchingText;
    bool m_updateHeld = false;  // a change came while a button was down on the list
    int m_limit = 0x7FFFFFFE;
    bool m_settingWhole = false;
    QString m_accepted;  // the text before the edit being validated
    QString m_extraMenuText;
    QString m_connectMenuText;
};
