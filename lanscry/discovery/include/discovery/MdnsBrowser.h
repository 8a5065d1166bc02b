// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// MdnsBrowser: one round of browsing _smb._tcp through the Avahi daemon,
// spoken to on the system bus with asynchronous D-Bus calls (sd-bus) on the
// Qt event loop. Connecting, authenticating, browsing and every resolve are
// messages whose answers are taken as they come, a bounded batch at a time,
// so a stopped or flooding daemon or bus never holds the event loop, and
// the round ends at its deadline whatever is still unanswered. It ends
// before that once the daemon has said "all for now" for the browse and
// every resolve has been answered (RoundEnd.h). Each resolved service
// reports its host name and address. No daemon, no system
// bus or no answer before the deadline means the round did not run.

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class MdnsBrowser : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxResolvers = 256;    // services resolved per round
    static constexpr int kResolversAtOnce = 16;  // resolves awaiting their answer
    static constexpr int kMessagesPerWake = 64;  // bus messages taken per wake-up

    explicit MdnsBrowser(QObject* parent = nullptr);
    ~MdnsBrowser() override;  // drops a running round at once; waits for nothing

    void Start(int ms);
    bool Running() const { return m_running; }

signals:
    void serviceFound(const QString& host, const QString& address);
    // `ran`: the daemon answered; otherwise `reason` says why not.
    void finished(bool ran, const QString& reason);

private:
    class Round;
    // Ends round `serial` (if it is still the running one) and reports it.
    void Finish(unsigned serial, bool ran, const QString& reason);

    std::unique_ptr<Round> m_round;
    QTimer m_deadline;
    unsigned m_serial = 0;
    int m_ms = 0;
    bool m_running = false;
};
