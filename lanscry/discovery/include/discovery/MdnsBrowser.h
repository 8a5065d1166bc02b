// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// MdnsBrowser: one round of browsing _smb._tcp through the Avahi daemon's
// client library, in a thread of its own (Avahi's simple poll), so that a
// slow or absent daemon never holds up the event loop. Each resolved
// service reports its host name and address; the round ends at its
// deadline. No daemon (or no system bus) means the round did not run.

#include <QObject>
#include <QString>

#include <atomic>
#include <thread>

class MdnsBrowser : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxResolvers = 256;  // services resolved per round

    explicit MdnsBrowser(QObject* parent = nullptr);
    ~MdnsBrowser() override;  // stops a running round within about 100 ms

    void Start(int ms);
    bool Running() const { return m_running; }

signals:
    void serviceFound(const QString& host, const QString& address);
    // `ran`: the daemon answered; otherwise `reason` says why not.
    void finished(bool ran, const QString& reason);

private:
    void Round(int ms);

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    bool m_running = false;
};
