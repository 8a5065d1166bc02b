#pragma once
// CMachineEdit: the Machine field. Text set by the program stands whole;
// what the user types, pastes or drops is cut so the field holds at most
// the text limit, and its letters are upper-cased. Down or Alt+Down opens a
// list of the recent machines, then the machines found on the network, each
// with how it was found; it never opens by itself while the user types.

#include <QLineEdit>
#include <QStringList>

class QCompleter;
class QModelIndex;
class QStandardItemModel;

// A machine found on the network, as the list shows it.
struct FoundMachineEntry {
    QString name;       // what a pick puts in the field
    QString how;        // how it was found, e.g. "WS-Discovery, mDNS"
    QString addresses;  // the list's tool tip
};

class CMachineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CMachineEdit(QWidget* parent = nullptr);

    // EM_LIMITTEXT: limits what the user adds, never text the program sets.
    void SetLimitText(int limit);
    int GetLimitText() const { return m_limit; }

    // Sets the text unchanged, whatever its length or case.
    void SetWindowText(const QString& text);

    // The machines the list offers, in order. An empty list opens nothing.
    void SetRecentMachines(const QStringList& machines);
    QStringList GetRecentMachines() const;
    // The machines found, listed after the recent ones; one whose name is a
    // recent machine's (letters A-Z folded) is listed once, as recent.
    void SetFoundMachines(const QList<FoundMachineEntry>& machines);
    // The list's popup (a QCompleter's), or null before there is one.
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
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class CMachineValidator;
    void ShowRecentMachines();
    void PickRecentMachine(const QString& machine);
    void PickEntry(const QModelIndex& index);
    void EnsureList();
    void RebuildList();

    QStandardItemModel* m_recentModel = nullptr;
    QStringList m_recentNames;
    QList<FoundMachineEntry> m_found;
    QCompleter* m_recent = nullptr;
    int m_limit = 0x7FFFFFFE;
    bool m_settingWhole = false;
    QString m_accepted;  // the text before the edit being validated
    QString m_extraMenuText;
    QString m_connectMenuText;
};
