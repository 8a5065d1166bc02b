// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ShareListCtrl: the report list of shares. Qt's tree defaults are off (no
// text sort, no root decoration, no stretched last column), and the copy
// keys are its own: Ctrl+C asks for the selected row, Ctrl+Shift+C for the
// whole list. Only the left button's double-click is reported as one
// (doubleClicked); another button's counts as a press. A note (why the list
// is empty or ended early) can be drawn in the viewport below the rows; it is
// no row, so it cannot be selected, sorted or copied. A screen reader reads
// the note as the list's accessible description, and hears of each change.
// A cell whose text is cut short shows the whole text as its tool tip.

#include <QTreeWidget>

class SortHeader;
class ShareRow;

class ShareListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit ShareListCtrl(QWidget* parent = nullptr);

    SortHeader* GetHeaderCtrl() const { return m_header; }
    int GetItemCount() const { return topLevelItemCount(); }
    ShareRow* GetRow(int index) const;
    // The selected row, or null.
    ShareRow* GetSelectedRow() const;

    // The note below the rows; empty for none.
    void SetNote(const QString& note);
    QString Note() const { return m_note; }
    // Where the note is drawn, in viewport coordinates (it scrolls with the
    // rows); empty without a note.
    QRect NoteRect() const;

    // The tool tip of the cell at `at` (viewport coordinates): its whole text
    // when the cell shows it cut short, otherwise none.
    QString CellToolTip(const QPoint& at) const;

signals:
    void copyRowRequested();
    void copyListRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    bool viewportEvent(QEvent* event) override;

private:
    void KeepSelectionColours();
    int NoteMargin() const;
    int NoteHeight(int width) const;

    SortHeader* m_header;
    QString m_note;
};
