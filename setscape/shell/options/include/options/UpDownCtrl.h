// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UpDownCtrl: a pair of arrow buttons bound to a number edit (its buddy).
// Placed at the buddy's right edge, which it narrows by its own width; each
// step reads the buddy's text, moves by one within the range and writes the
// result back as a plain integer. Up and Down in the buddy step as the
// buttons do. The buttons never take the focus. Held down, a button or key
// repeats and its steps grow with the time held (UpDownAccelStep); a step
// that would pass a bound stops on it.

#include "options/OptionsRules.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QLineEdit;
class QToolButton;

class UpDownCtrl : public QWidget {
    Q_OBJECT
public:
    explicit UpDownCtrl(QWidget* parent = nullptr);
    ~UpDownCtrl() override;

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

    // One step of `delta` (up positive, down negative) from the buddy's
    // value, stopping on a bound; a click on an arrow steps by 1.
    void Step(int delta);

    // Milliseconds of a steady clock, read at each press and each repeated
    // step; tests put a clock of their own here.
    using Clock = std::function<std::int64_t()>;
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    void SetDlgCtrlID(int id) { m_ctrlId = id; }
    int GetDlgCtrlID() const { return m_ctrlId; }

    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A press (of a button, or a key that is not a repeat) starts a hold;
    // the steps of the hold, the first included, are one accelerated step
    // in the direction of `delta`.
    void StartHold();
    void HeldStep(int delta);

    QLineEdit* m_buddy = nullptr;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    options::FieldRange m_range{0, 100, 0};
    std::optional<int> m_pos;
    int m_ctrlId = 0;
    Clock m_clock;
    std::int64_t m_holdStart = 0;
    int m_heldKey = 0;  // the key of the hold by keyboard; 0 for none
};
