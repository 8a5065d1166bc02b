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
// loop (and the deadline) waiting. The fetches are shared among the
// senders: they start in turn, one sender's endpoints get at most
// kMaxFetchesPerSender, and a fetch that has not answered within
// kPatienceMs makes room for the next, so endpoints that stall cannot keep
// a machine that answers later waiting.

#include "discovery/RoundEnd.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <deque>
#include <memory>
#include <vector>

class QTcpSocket;
class QUdpSocket;
struct WsdMatch;

class WsdProber : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxFetches = 256;          // metadata Gets per round
    static constexpr int kMaxFetchesPerSender = 64;  // of them for one sender's endpoints
    static constexpr int kMaxParallel = 16;          // Gets within their patience at once
    static constexpr int kPatienceMs = 250;          // then a Get no longer holds a place
    static constexpr int kMaxOpen = 64;              // Gets open at once, patient or not
    static constexpr int kFetchMs = 2000;            // one Get, connection included
    static constexpr int kMaxResolves = 256;         // Resolve messages per round
    static constexpr int kMaxDatagrams = 4096;       // replies read per round
    static constexpr int kDatagramsPerWake = 64;     // read before the event loop runs again
    static constexpr int kReadBudgetMs = 20;         // nor longer than this per wake-up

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
    // The fetches waiting for one sender's endpoints, in the order found.
    struct SenderQueue {
        QHostAddress sender;
        std::deque<std::unique_ptr<Fetch>> fetches;
        int taken = 0;  // queued or started this round
    };
    void SendProbes();
    void ReadReplies(QUdpSocket* socket);
    void HandleMatch(const WsdMatch& match, const QHostAddress& sender, QUdpSocket* socket);
    void Resolve(const WsdMatch& match, const QHostAddress& sender, QUdpSocket* socket);
    SenderQueue* QueueOf(const QHostAddress& sender);
    void StartFetches();
    std::unique_ptr<Fetch> NextFetch();
    bool EndOldestImpatient();
    void StartFetch(std::unique_ptr<Fetch> owned);
    void TakeResponse(Fetch* fetch, bool closed);
    void EndFetch(Fetch* fetch);
    void CheckEnd();
    void Finish();

    QUdpSocket* m_v4 = nullptr;
    QUdpSocket* m_v6 = nullptr;
    std::vector<QString> m_v6Scopes;  // interfaces probed over IPv6
    QTimer m_deadline;
    QTimer m_repeat;
    QTimer m_quiet;  // when m_end says the round may be over
    QElapsedTimer m_clock;
    WsdRoundEnd m_end;
    bool m_running = false;
    QString m_reason;
    QString m_probeId;
    QSet<QString> m_ourIds;         // MessageIDs a reply may relate to
    QSet<QString> m_seenEndpoints;  // fetched this round
    QSet<QString> m_resolving;      // resolved this round
    int m_resolves = 0;
    int m_datagrams = 0;
    int m_fetchesTaken = 0;             // queued or started this round
    int m_queued = 0;                   // waiting in m_senders
    int m_patient = 0;                  // open and within kPatienceMs
    int m_openCount = 0;                // open and not ended
    std::deque<SenderQueue> m_senders;  // in the order they first answered
    std::size_t m_nextSender = 0;       // whose turn it is to start a fetch
    std::vector<std::unique_ptr<Fetch>> m_open;
};
