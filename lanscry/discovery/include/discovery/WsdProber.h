// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// WsdProber: one WS-Discovery round on the Qt event loop. It probes
// 239.255.255.250:3702 and ff02::c:3702 on every multicast interface,
// resolves the endpoints that answer without an XAddr, and fetches the
// metadata of each endpoint whose XAddr names the address its reply came
// from, and no other; the metadata's pub:Computer gives the name. Every
// message is bounded (kWsdMaxMessage, kHttpMaxHead, kHttpMaxBody), the
// fetches too (kMaxFetches, each at most kFetchMs). The round ends when no
// more answers can come (RoundEnd.h: the Probe sent twice, the answer
// window after the last message over, every Get ended), and at its
// deadline at the latest whatever is open.
// Datagrams are read a batch per wake-up, so a flood cannot keep the event
// loop (and the deadline) waiting. What a round makes of the datagrams
// and answers is WsdRound's (the fetches shared among the senders, the
// bounds); this class carries its sockets and timers: a fetch that has not
// answered within kPatienceMs makes room for the next, so endpoints that
// stall cannot keep a machine that answers later waiting.

#include "discovery/WsdRound.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <map>
#include <memory>
#include <vector>

class QTcpSocket;
class QUdpSocket;

class WsdProber : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxFetches = WsdRound::kMaxFetches;
    static constexpr int kMaxFetchesPerSender = WsdRound::kMaxFetchesPerSender;
    static constexpr int kMaxParallel = WsdRound::kMaxParallel;
    static constexpr int kPatienceMs = 250;  // then a Get no longer holds a place
    static constexpr int kMaxOpen = WsdRound::kMaxOpen;
    static constexpr int kFetchMs = 2000;  // one Get, connection included
    static constexpr int kMaxResolves = WsdRound::kMaxResolves;
    static constexpr int kMaxDatagrams = WsdRound::kMaxDatagrams;
    static constexpr int kDatagramsPerWake = 64;  // read before the event loop runs again
    static constexpr int kReadBudgetMs = 20;      // nor longer than this per wake-up

    explicit WsdProber(QObject* parent = nullptr);
    ~WsdProber() override;

    // Starts a round of `ms` milliseconds. False, with Reason() set, when
    // no probe could be sent (no multicast route, no multicast interface).
    bool Start(int ms);
    bool Running() const { return m_running; }
    QString Reason() const { return m_reason; }

signals:
    void computerFound(const QString& name, const QString& address);
    void finished();

private:
    struct Fetch;
    void SendProbes();
    void ReadReplies(QUdpSocket* socket);
    void SendResolves(const std::vector<std::string>& resolves, const QHostAddress& sender,
                      QUdpSocket* socket);
    void StartFetches();
    void StartFetch(int id);
    void TakeResponse(int id, bool closed);
    void EndFetch(int id);
    void DropFetch(int id);
    void CheckEnd();
    void Finish();

    QUdpSocket* m_v4 = nullptr;
    QUdpSocket* m_v6 = nullptr;
    std::vector<QString> m_v6Scopes;  // interfaces probed over IPv6
    QTimer m_deadline;
    QTimer m_repeat;
    QTimer m_quiet;  // when the round may be over
    QElapsedTimer m_clock;
    bool m_running = false;
    QString m_reason;
    QString m_probeId;
    std::unique_ptr<WsdRound> m_round;
    std::map<int, std::unique_ptr<Fetch>> m_fetches;  // the Gets open, by their id in m_round
    std::vector<std::unique_ptr<Fetch>> m_ended;      // closed, to be freed
};
