// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// When a side of a discovery round has nothing more to wait for; times in
// milliseconds from the round's start. Platform-free: WsdProber and
// MdnsBrowser feed it what happens and end their side when it says so.
//
// WS-Discovery: the Probe goes out kProbes times, kProbeGapMs apart. Every
// multicast message we send (a Probe, a Resolve) is answered within the
// peers' random delay of at most 500 ms (APP_MAX_DELAY); kAnswerWindowMs
// adds 200 ms for the way there and back. The side is over once every
// Probe is out, the window of the last message sent is over and every
// metadata Get taken (queued or open) has ended.
//
// mDNS: over once the daemon has said "all for now" for our browser and
// every resolve taken has been answered.
//
// Either side is over at its deadline whatever is still open.

#include <algorithm>
#include <cstdint>

class WsdRoundEnd {
public:
    static constexpr int kProbes = 2;
    static constexpr int kProbeGapMs = 100;
    static constexpr int kAnswerWindowMs = 700;

    WsdRoundEnd() = default;
    explicit WsdRoundEnd(int timeoutMs) : m_deadline(std::max(0, timeoutMs)) {}

    // A Probe (`probe`) or a Resolve went out at `atMs`.
    void Sent(std::int64_t atMs, bool probe)
    {
        m_lastSent = std::max(m_lastSent, atMs);
        if (probe)
            ++m_probes;
    }
    bool ProbesLeft() const { return m_probes < kProbes; }
    void GetTaken() { ++m_gets; }
    void GetEnded()
    {
        if (m_gets > 0)
            --m_gets;
    }

    // When the side ends unless more is sent or taken: the deadline while
    // a Probe is still to go or a Get has not ended.
    std::int64_t EndsAt() const
    {
        if (ProbesLeft() || m_gets > 0)
            return m_deadline;
        return std::min(m_deadline, m_lastSent + kAnswerWindowMs);
    }
    bool Over(std::int64_t nowMs) const { return nowMs >= EndsAt(); }

private:
    std::int64_t m_deadline = 0;
    std::int64_t m_lastSent = 0;
    int m_probes = 0;
    int m_gets = 0;
};

class MdnsRoundEnd {
public:
    void AllForNow() { m_allForNow = true; }
    void ResolveTaken() { ++m_resolves; }
    void ResolveEnded()
    {
        if (m_resolves > 0)
            --m_resolves;
    }
    bool Over() const { return m_allForNow && m_resolves == 0; }

private:
    bool m_allForNow = false;
    int m_resolves = 0;
};
