#pragma once
// CShareListCtrl: the report list of shares. Qt's tree defaults are off (no
// text sort, no root decoration, no stretched last column), and the copy
// keys are its own: Ctrl+C asks for the selected row, Ctrl+Shift+C for the
// whole list. Only the left button's double-click is reported as one
// (doubleClicked); another button's counts as a press.

#include <QTreeWidget>

class CSortHeader;
class CShareRow;

class CShareListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CShareListCtrl(QWidget* parent = nullptr);

    CSortHeader* GetHeaderCtrl() const { return m_header; }
    int GetItemCount() const { return topLevelItemCount(); }
    CShareRow* GetRow(int index) const;
    // The selected row, or null.
    CShareRow* GetSelectedRow() const;

signals:
    void copyRowRequested();
    void copyListRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void KeepSelectionColours();

    CSortHeader* m_header;
};
