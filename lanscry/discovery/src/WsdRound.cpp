// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/WsdRound.h"

#include "discovery/HttpResponse.h"
#include "discovery/WsdMessages.h"
#include "discovery/WsdXAddr.h"

#include <arpa/inet.h>

#include <algorithm>

namespace {

// The address of `text`, its zone dropped, in binary with its family
// first: equal for the same address however it is written.
std::string Binary(std::string_view text)
{
    const std::string s(text.substr(0, text.find('%')));
    const bool ipv6 = s.find(':') != std::string::npos;
    unsigned char buffer[16];
    if (inet_pton(ipv6 ? AF_INET6 : AF_INET, s.c_str(), buffer) != 1)
        return std::string();
    std::string binary(ipv6 ? "6" : "4");
    binary.append(reinterpret_cast<const char*>(buffer), ipv6 ? 16 : 4);
    return binary;
}

}  // namespace

struct WsdRound::Fetch {
    int id = 0;
    std::string endpoint;
    std::string sender;
    WsdXAddr xaddr;
    std::string received;
    bool patient = false;  // open and within its patience
};

// The Gets waiting for one sender's endpoints, in the order found.
struct WsdRound::SenderQueue {
    std::string sender;
    std::deque<std::unique_ptr<Fetch>> fetches;
    int taken = 0;  // queued or started this round
};

WsdRound::WsdRound(std::string probeId, std::function<std::string()> newId, int timeoutMs)
    : m_probeId(std::move(probeId)), m_newId(std::move(newId)), m_end(timeoutMs)
{
    m_ourIds.insert(m_probeId);
}

WsdRound::~WsdRound() = default;

std::vector<std::string> WsdRound::Datagram(std::string_view bytes, const std::string& sender)
{
    std::vector<std::string> resolves;
    if (++m_datagrams > kMaxDatagrams || bytes.size() > kWsdMaxMessage || bytes.empty())
        return resolves;
    const std::optional<WsdReply> reply = ParseWsdReply(bytes);
    if (!reply || !m_ourIds.count(reply->relatesTo))
        return resolves;
    for (const WsdMatch& match : reply->matches)
        Match(match, sender, resolves);
    return resolves;
}

void WsdRound::Match(const WsdMatch& match, const std::string& sender,
                     std::vector<std::string>& resolves)
{
    if (m_seenEndpoints.count(match.endpoint))
        return;
    if (match.xaddrs.empty()) {
        // Asks for the XAddrs of an endpoint that gave none.
        if (m_resolves >= kMaxResolves || m_resolving.count(match.endpoint))
            return;
        ++m_resolves;
        m_resolving.insert(match.endpoint);
        const std::string id = m_newId();
        m_ourIds.insert(id);
        resolves.push_back(BuildWsdResolve(id, match.endpoint));
        return;
    }
    // Only an XAddr on the address the reply came from is ever fetched.
    const std::string from = Binary(sender);
    for (const std::string& url : match.xaddrs) {
        const std::optional<WsdXAddr> x = ParseWsdXAddr(url);
        if (!x || from.empty() || Binary(x->host) != from)
            continue;
        SenderQueue* queue = m_fetchesTaken < kMaxFetches ? QueueOf(sender) : nullptr;
        if (!queue || queue->taken >= kMaxFetchesPerSender)
            return;
        m_seenEndpoints.insert(match.endpoint);
        ++m_fetchesTaken;
        ++queue->taken;
        ++m_queued;
        m_end.GetTaken();
        auto fetch = std::make_unique<Fetch>();
        fetch->id = ++m_nextId;
        fetch->endpoint = match.endpoint;
        fetch->sender = sender;
        fetch->xaddr = *x;
        queue->fetches.push_back(std::move(fetch));
        return;
    }
}

WsdRound::SenderQueue* WsdRound::QueueOf(const std::string& sender)
{
    for (SenderQueue& q : m_senders)
        if (q.sender == sender)
            return &q;
    m_senders.emplace_back();
    m_senders.back().sender = sender;
    return &m_senders.back();
}

// Starts queued Gets while fewer than kMaxParallel are within their
// patience. At kMaxOpen open ones, the oldest past its patience is ended
// to make room: a Get that has not answered by then holds no place that a
// newer endpoint waits for.
std::vector<WsdRound::Step> WsdRound::Schedule()
{
    std::vector<Step> steps;
    while (m_queued > 0 && m_patient < kMaxParallel) {
        if (int(m_open.size()) >= kMaxOpen) {
            const auto oldest = std::find_if(m_open.begin(), m_open.end(),
                                             [](const auto& f) { return !f->patient; });
            if (oldest == m_open.end())
                break;
            steps.push_back({Step::kEnd, (*oldest)->id});
            Drop((*oldest)->id);
        }
        std::unique_ptr<Fetch> f = NextFetch();
        f->patient = true;
        ++m_patient;
        steps.push_back({Step::kStart, f->id});
        m_open.push_back(std::move(f));
    }
    return steps;
}

// The next sender's oldest waiting Get, taking the senders in turn.
std::unique_ptr<WsdRound::Fetch> WsdRound::NextFetch()
{
    for (std::size_t i = 0; i < m_senders.size(); ++i) {
        const std::size_t at = (m_nextSender + i) % m_senders.size();
        std::deque<std::unique_ptr<Fetch>>& fetches = m_senders[at].fetches;
        if (fetches.empty())
            continue;
        m_nextSender = (at + 1) % m_senders.size();
        std::unique_ptr<Fetch> f = std::move(fetches.front());
        fetches.pop_front();
        --m_queued;
        return f;
    }
    return nullptr;  // not reached while m_queued > 0
}

WsdRound::Fetch* WsdRound::Find(int fetch) const
{
    for (const std::unique_ptr<Fetch>& f : m_open)
        if (f->id == fetch)
            return f.get();
    return nullptr;
}

const std::string& WsdRound::Sender(int fetch) const
{
    static const std::string none;
    const Fetch* f = Find(fetch);
    return f ? f->sender : none;
}

std::uint16_t WsdRound::Port(int fetch) const
{
    const Fetch* f = Find(fetch);
    return f ? f->xaddr.port : 0;
}

std::string WsdRound::Request(int fetch) const
{
    const Fetch* f = Find(fetch);
    return f ? BuildHttpPost(f->xaddr, BuildWsdGet(m_newId(), f->endpoint)) : std::string();
}

void WsdRound::Impatient(int fetch)
{
    Fetch* f = Find(fetch);
    if (!f || !f->patient)
        return;
    f->patient = false;
    --m_patient;
}

bool WsdRound::Received(int fetch, std::string_view bytes, bool closed,
                        std::optional<std::string>& name)
{
    name.reset();
    Fetch* f = Find(fetch);
    if (!f)
        return true;
    f->received += bytes;
    if (f->received.size() > kMaxAnswer) {
        Drop(fetch);
        return true;
    }
    const HttpResponse r = ParseHttpResponse(f->received, closed);
    if (r.state == HttpResponse::kNeedMore && !closed)
        return false;
    if (r.state == HttpResponse::kComplete && r.status == 200)
        if (const std::optional<WsdComputer> c = ParseWsdMetadata(r.body))
            name = c->name;
    Drop(fetch);
    return true;
}

void WsdRound::End(int fetch)
{
    Drop(fetch);
}

void WsdRound::Drop(int fetch)
{
    const auto it = std::find_if(m_open.begin(), m_open.end(),
                                 [fetch](const auto& f) { return f->id == fetch; });
    if (it == m_open.end())
        return;
    if ((*it)->patient)
        --m_patient;
    m_open.erase(it);
    m_end.GetEnded();
}
