// SPDX-License-Identifier: GPL-3.0-or-later
#include "options/UpDownCtrl.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Steps the number in a buddy edit by arrow buttons or keys. Clicks and the buddy's Up and Down
// keys meet in HeldStep, which scales the direction by the time held and calls Step to read, bound
// and rewrite the text. StartHold must come before the first step of a press, since the time is
// counted from m_holdStart; eventFilter sees to that. This default clock starts at its first
// reading, which is enough because only differences are used.
std::int64_t SteadyMilliseconds()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

}  // namespace

UpDownCtrl::UpDownCtrl(QWidget* parent) : QWidget(parent), m_clock(&SteadyMilliseconds)
{
    setFocusPolicy(Qt::NoFocus);
    m_up = new QToolButton(this);
    m_down = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    // What a screen reader calls the arrows, which show no text.
    m_up->setAccessibleName(QStringLiteral("Up"));
    m_down->setAccessibleName(QStringLiteral("Down"));
    for (QToolButton* b : {m_up, m_down}) {
        b->setFocusPolicy(Qt::NoFocus);
        // A held button goes on emitting clicked, and each click is one HeldStep.
        b->setAutoRepeat(true);
        b->setIconSize(QSize(6, 6));
        b->installEventFilter(this);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { HeldStep(+1); });
    connect(m_down, &QToolButton::clicked, this, [this] { HeldStep(-1); });
}

UpDownCtrl::~UpDownCtrl() = default;

void UpDownCtrl::SetBuddy(QLineEdit* buddy, int width)
{
    if (m_buddy)
        m_buddy->removeEventFilter(this);
    m_buddy = buddy;
    if (!m_buddy)
        return;
    m_buddy->installEventFilter(this);
    const QRect edit = m_buddy->geometry();
    // An edit 100 wide at x 240 with a width of 18 becomes 82 wide, and the control lands at x
    // 322. Both rectangles are in the same coordinates, so the control and its buddy need the same
    // parent.
    const int w = qMin(width, edit.width());
    m_buddy->setGeometry(edit.x(), edit.y(), edit.width() - w, edit.height());
    setGeometry(edit.x() + edit.width() - w, edit.y(), w, edit.height());
}

void UpDownCtrl::SetRange(int lower, int upper)
{
    m_range.lowest = lower;
    m_range.highest = upper;
    // Only the stored position moves; the buddy's text stays until the next step.
    if (m_pos)
        m_pos = qBound(lower, *m_pos, upper);
}

void UpDownCtrl::Step(int delta)
{
    if (!m_buddy)
        return;
    const std::optional<int> value = options::ParseDialogInt(m_buddy->text().toStdString());
    // Also stores the result in m_pos, the base of the next step if the text is then no number.
    const int next = options::UpDownStep(value, delta, m_range, m_pos);
    const QString text = QString::fromStdString(options::FormatDialogInt(next));
    // Setting equal text again would still move the cursor and drop the selection, for instance on
    // a bound.
    if (m_buddy->text() != text)
        m_buddy->setText(text);
}

void UpDownCtrl::StartHold()
{
    m_holdStart = m_clock();
}

void UpDownCtrl::HeldStep(int delta)
{
    Step(delta * options::UpDownAccelStep(m_clock() - m_holdStart));
}

bool UpDownCtrl::eventFilter(QObject* watched, QEvent* event)
{
    // Auto-repeat sends further presses while a button is held: only the
    // press from outside a hold starts one.
    if ((watched == m_up || watched == m_down) && event->type() == QEvent::MouseButtonPress &&
        !static_cast<QToolButton*>(watched)->isDown()) {
        // Button and keys share m_holdStart. Forgetting the key makes a later repeat of it start a
        // hold of its own.
        m_heldKey = 0;
        StartHold();
    }
    if (watched == m_buddy && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad modifier is left out, so arrows on the keypad step too.
        const Qt::KeyboardModifiers mods =
            key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (mods == Qt::NoModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            if (!key->isAutoRepeat() || key->key() != m_heldKey) {
                m_heldKey = key->key();
                StartHold();
            }
            HeldStep(key->key() == Qt::Key_Up ? +1 : -1);
            // The edit itself does not get the key.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UpDownCtrl::resizeEvent(QResizeEvent*)
{
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    // The lower button takes the odd pixel: a height of 21 splits into 10 and 11.
    m_down->setGeometry(0, half, width(), height() - half);
}
