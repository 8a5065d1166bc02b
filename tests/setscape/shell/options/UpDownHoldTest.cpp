// SPDX-License-Identifier: GPL-3.0-or-later
// A held up-down control with a clock of the test's own: the button's
// auto-repeat and the keys' auto-repeat step by 1, by 5 after 2 s and by 20
// after 5 s, a new press starts again at 1, and no step passes a bound.
#include "options/OptionsRules.h"
#include "options/UpDownCtrl.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <cstdint>
#include <vector>

class UpDownHoldTest : public QObject {
    Q_OBJECT

    struct Seen {
        std::int64_t now;  // the test's clock when the text changed
        int value;
    };

    std::unique_ptr<QWidget> m_window;
    QLineEdit* m_edit = nullptr;
    UpDownCtrl* m_spin = nullptr;
    std::int64_t m_now = 0;
    std::vector<Seen> m_seen;

    // The changes seen since `from`, as (clock, step) pairs.
    static QString Steps(const std::vector<Seen>& seen, int start)
    {
        QStringList out;
        int previous = start;
        for (const Seen& s : seen) {
            out << QStringLiteral("%1ms:%2").arg(s.now).arg(s.value - previous);
            previous = s.value;
        }
        return out.join(u' ');
    }

    void SendKey(int key, bool autoRepeat)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(m_edit, &press);
    }

private slots:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(200, 60);
        m_edit = new QLineEdit(m_window.get());
        m_edit->setGeometry(10, 10, 100, 24);
        m_spin = new UpDownCtrl(m_window.get());
        m_spin->SetBuddy(m_edit, 16);
        m_spin->SetRange(options::kMaxIterRange.lowest, options::kMaxIterRange.highest);
        m_now = 0;
        m_spin->SetClock([this] { return m_now; });
        m_seen.clear();
        connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& t) {
            m_seen.push_back({m_now, t.toInt()});
        });
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_edit->setFocus();
    }

    void cleanup() { m_window.reset(); }

    // Each repeat of the held button steps by the size for the time since
    // the press; the bound stops the last step and the repeats after it.
    void heldButtonAccelerates()
    {
        QToolButton* up = m_spin->UpButton();
        up->setAutoRepeatDelay(5);
        up->setAutoRepeatInterval(5);
        m_edit->setText(QStringLiteral("32000"));
        m_seen.clear();
        m_now = 1000000;  // the clock's origin is not the press
        QTest::mousePress(up, Qt::LeftButton);
        const struct {
            std::int64_t heldMs;
            int step;
        } phases[] = {{0, 1}, {1999, 1}, {2000, 5}, {4999, 5}, {5000, 20}, {9000, 20}};
        for (const auto& phase : phases) {
            m_now = 1000000 + phase.heldMs;
            const size_t before = m_seen.size();
            QTRY_VERIFY(m_seen.size() >= before + 3);
        }
        // Up to the bound, which the last step stops on.
        m_now = 1000000 + 20000;
        QTRY_COMPARE_WITH_TIMEOUT(m_edit->text(), QStringLiteral("32767"), 10000);
        const size_t atBound = m_seen.size();
        // The button held at the bound for a few more repeats.
        int repeats = 0;
        const QMetaObject::Connection counting =
            connect(up, &QAbstractButton::clicked, this, [&repeats] { ++repeats; });
        QTRY_VERIFY_WITH_TIMEOUT(repeats >= 3, 10000);
        QTest::mouseRelease(up, Qt::LeftButton);
        disconnect(counting);
        QCOMPARE(m_seen.size(), atBound);  // repeats at the bound change nothing

        int previous = 32000;
        for (const Seen& s : m_seen) {
            const int want = qMin(options::UpDownAccelStep(s.now - 1000000), 32767 - previous);
            if (s.value - previous != want)
                QFAIL(qPrintable(Steps(m_seen, 32000)));
            previous = s.value;
        }
        // Every size was used: the held time, not a count of repeats, decides.
        QStringList sizes;
        for (size_t i = 0, prev = 32000; i < m_seen.size(); prev = m_seen[i++].value)
            sizes << QString::number(m_seen[i].value - (int)prev);
        QVERIFY2(sizes.contains(QStringLiteral("1")) && sizes.contains(QStringLiteral("5")) &&
                     sizes.contains(QStringLiteral("20")),
                 qPrintable(Steps(m_seen, 32000)));

        // A new press starts at 1 again, down this time.
        m_seen.clear();
        m_now += 100;
        QTest::mouseClick(m_spin->DownButton(), Qt::LeftButton);
        QCOMPARE(m_edit->text(), QStringLiteral("32766"));
    }

    // Up and Down in the edit: a key's first press starts the hold, its
    // repeats accelerate, another key or a fresh press starts over.
    void heldKeyAccelerates()
    {
        m_edit->setText(QStringLiteral("100"));
        const struct {
            int key;
            bool autoRepeat;
            std::int64_t now;
            int value;
        } presses[] = {
            {Qt::Key_Up, false, 500, 101},     {Qt::Key_Up, true, 1500, 102},
            {Qt::Key_Up, true, 2499, 103},     {Qt::Key_Up, true, 2500, 108},
            {Qt::Key_Up, true, 5499, 113},     {Qt::Key_Up, true, 5500, 133},
            {Qt::Key_Up, true, 60000, 153},    {Qt::Key_Up, false, 60001, 154},
            {Qt::Key_Down, true, 62001, 153},  {Qt::Key_Down, true, 64001, 148},
            {Qt::Key_Down, false, 70000, 147}, {Qt::Key_Down, true, 80000, 127},
        };
        for (const auto& p : presses) {
            m_now = p.now;
            SendKey(p.key, p.autoRepeat);
            QCOMPARE(m_edit->text(), QString::number(p.value));
        }
        // Down from near the lowest value, held: it stops on 1.
        m_edit->setText(QStringLiteral("12"));
        m_now = 100000;
        SendKey(Qt::Key_Down, false);
        m_now = 106000;
        SendKey(Qt::Key_Down, true);
        QCOMPARE(m_edit->text(), QStringLiteral("1"));
        SendKey(Qt::Key_Down, true);
        QCOMPARE(m_edit->text(), QStringLiteral("1"));
    }
};

QTEST_MAIN(UpDownHoldTest)
#include "UpDownHoldTest.moc"
