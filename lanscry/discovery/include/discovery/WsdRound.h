// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// WsdRound: what a WS-Discovery round makes of the datagrams and metadata
// answers it gets, without the sockets (WsdProber carries them). Platform-
// free. A datagram is taken only when it answers one of our messages; a
// match without XAddrs gets a Resolve, one with XAddrs a Get on the first
// XAddr that names the address its reply came from, and no other. Every
// message is bounded (kWsdMaxMessage, kHttpMaxHead, kHttpMaxBody), the Gets
// too (kMaxFetches in all, kMaxFetchesPerSender for one sender's
// endpoints).
// The Gets are shared among the senders: Schedule() starts them in turn
// while fewer than kMaxParallel are within their patience, and at kMaxOpen
// open ones ends the oldest past its patience, so endpoints that stall
// cannot keep a machine that answers later waiting. Times are the
// transport's: it says when a Get's patience is over (Impatient) and when
// a Get failed or ran out of time (End).
// The round's end (RoundEnd.h) counts each Get from its queueing to its
// end.
//
// Senders are addresses as text, a link-local IPv6 one with its zone
// ("fe80::1%eth0"); the zone counts in telling senders apart, not in
// matching an XAddr's host.

#include "discovery/RoundEnd.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct WsdMatch;

class WsdRound {
public:
    static constexpr int kMaxFetches = 256;          // metadata Gets per round
    static constexpr int kMaxFetchesPerSender = 64;  // of them for one sender's endpoints
    static constexpr int kMaxParallel = 16;          // Gets within their patience at once
    static constexpr int kMaxOpen = 64;              // Gets open at once, patient or not
    static constexpr int kMaxResolves = 256;         // Resolve messages per round
    static constexpr int kMaxDatagrams = 4096;       // replies read per round
    // What a Get's connection may bring: the head and the body.
    static constexpr std::size_t kMaxAnswer = 72 * 1024;

    // `newId` gives each message we build its MessageID; the Probe's is
    // `probeId`. The round ends at `timeoutMs` at the latest.
    WsdRound(std::string probeId, std::function<std::string()> newId, int timeoutMs);
    ~WsdRound();
    WsdRound(const WsdRound&) = delete;
    WsdRound& operator=(const WsdRound&) = delete;

    // A datagram from `sender`. Returns the Resolves to send, to the group
    // of the sender's family (on the sender's interface).
    std::vector<std::string> Datagram(std::string_view bytes, const std::string& sender);

    // A Get to start or end now.
    struct Step {
        enum Kind { kStart, kEnd } kind;
        int fetch;
    };
    // What to start and end now, in order; a Get ended here is over.
    std::vector<Step> Schedule();

    // Of a started Get: where it goes, and the POST to send once connected
    // (with a new MessageID).
    const std::string& Sender(int fetch) const;
    std::uint16_t Port(int fetch) const;
    std::string Request(int fetch) const;

    // Its patience is over: it no longer holds one of the kMaxParallel.
    void Impatient(int fetch);
    // Bytes of its answer came, and the peer closed after them when
    // `closed`. True when the Get is over (then ended here); `name` gets
    // the computer's name if the answer gave one.
    bool Received(int fetch, std::string_view bytes, bool closed, std::optional<std::string>& name);
    // It failed or ran out of time.
    void End(int fetch);

    // The answer window and the Gets that keep the round.
    void Sent(std::int64_t atMs, bool probe) { m_end.Sent(atMs, probe); }
    bool ProbesLeft() const { return m_end.ProbesLeft(); }
    std::int64_t EndsAt() const { return m_end.EndsAt(); }
    bool Over(std::int64_t nowMs) const { return m_end.Over(nowMs); }

    int Queued() const { return m_queued; }
    int Open() const { return int(m_open.size()); }
    int Patient() const { return m_patient; }

private:
    struct Fetch;
    struct SenderQueue;
    void Match(const WsdMatch& match, const std::string& sender,
               std::vector<std::string>& resolves);
    SenderQueue* QueueOf(const std::string& sender);
    std::unique_ptr<Fetch> NextFetch();
    Fetch* Find(int fetch) const;
    void Drop(int fetch);

    std::string m_probeId;
    std::function<std::string()> m_newId;
    WsdRoundEnd m_end;
    std::set<std::string> m_ourIds;         // MessageIDs a reply may relate to
    std::set<std::string> m_seenEndpoints;  // fetched this round
    std::set<std::string> m_resolving;      // resolved this round
    int m_resolves = 0;
    int m_datagrams = 0;
    int m_fetchesTaken = 0;  // queued or started this round
    int m_queued = 0;        // waiting in m_senders
    int m_patient = 0;       // open and within their patience
    int m_nextId = 0;
    std::deque<SenderQueue> m_senders;           // in the order they first answered
    std::size_t m_nextSender = 0;                // whose turn it is to start a Get
    std::vector<std::unique_ptr<Fetch>> m_open;  // in the order started
};
