#pragma once
// CMachineEdit: the Machine field. Text set by the program stands whole;
// what the user types, pastes or drops is cut so the field holds at most
// the text limit, and its letters are upper-cased. Down or Alt+Down opens a
// list of recent machines; it never opens by itself while the user types.

#include <QLineEdit>
#include <QStringList>

class QCompleter;
class QStringListModel;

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
    // The list's popup (a QCompleter's), or null before there is one.
    QWidget* RecentMachinesPopup() const;

    // Appends the About entry to the field's own context menu.
    void SetExtraMenuText(const QString& text) { m_extraMenuText = text; }

signals:
    void extraMenuTriggered();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class CMachineValidator;
    void ShowRecentMachines();
    void PickRecentMachine(const QString& machine);

    QStringListModel* m_recentModel = nullptr;
    QCompleter* m_recent = nullptr;
    int m_limit = 0x7FFFFFFE;
    bool m_settingWhole = false;
    QString m_accepted;  // the text before the edit being validated
    QString m_extraMenuText;
};
