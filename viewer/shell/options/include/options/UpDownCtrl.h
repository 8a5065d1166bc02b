#pragma once
// CUpDownCtrl: a pair of arrow buttons bound to a number edit (its buddy).
// Placed at the buddy's right edge, which it narrows by its own width; each
// step reads the buddy's text, moves by one within the range and writes the
// result back as a plain integer. Up and Down in the buddy step as the
// buttons do. The buttons never take the focus.

#include "options/OptionsRules.h"

#include <QWidget>

#include <optional>

class QLineEdit;
class QToolButton;

class CUpDownCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CUpDownCtrl(QWidget* parent = nullptr);
    ~CUpDownCtrl() override;

    // Binds the control to `buddy` and moves it onto the buddy's right edge,
    // `width` pixels wide and as high as the buddy; the buddy loses that width.
    void SetBuddy(QLineEdit* buddy, int width);
    QLineEdit* GetBuddy() const { return m_buddy; }

    // The range; the position is kept inside it.
    void SetRange(int lower, int upper);
    int GetRangeLower() const { return m_range.lowest; }
    int GetRangeUpper() const { return m_range.highest; }
    // The last value written; the lowest before the first step.
    int GetPos() const { return m_pos.value_or(m_range.lowest); }

    // One step up (+1) or down (-1), as a click on an arrow.
    void Step(int delta);

    void SetDlgCtrlID(int id) { m_ctrlId = id; }
    int GetDlgCtrlID() const { return m_ctrlId; }

    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* m_buddy = nullptr;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    options::FieldRange m_range{0, 100, 0};
    std::optional<int> m_pos;
    int m_ctrlId = 0;
};
