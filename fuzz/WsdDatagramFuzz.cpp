// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the discovery datagram path as a whole, from the bytes a
// peer sends to the line lanscry-list prints. It drives WsdRound, the part
// of WsdProber that takes the datagrams and the metadata answers, as
// WsdProber does: each datagram, then the round's Schedule(); a Get's
// answer in pieces as they arrive; a Get's patience over, or its time. The
// names found go into DiscoveredMachines::Add with the sender's address, as
// NetworkMachineFinder does; every machine is then printed as
// DiscoverCommand prints it, through EscapeField.
//
// The input is one byte of set-up (bit 0: the model already holds
// kMaxMachines - 1 other machines), then pieces split at kSeparator. A
// piece's first byte says what it is: bits 0-1 the sender, bit 2 a datagram
// (0) or bytes on a Get's connection (1), bit 3 the peer closes after
// them, bit 4 the oldest open Get times out first, bit 7 a Get within its
// patience runs out of it first, bits 5-6 which open Get the bytes are for
// and which of those within their patience runs out of it.
//
// Checked after each step, against what the datagrams said (read here by
// ParseWsdReply): a Resolve only for an endpoint that gave no XAddr, once,
// with a new id of ours, within kMaxResolves; a Get only for an endpoint
// of a reply that answered us, once, to an XAddr of that endpoint on the
// sender's own address, with exactly our header lines and a body that
// reads back with the endpoint and a new id; the bounds of the Gets (in
// all, per sender, patient, open) and that the queue never waits while a
// place is free; only Gets past their patience are ended to make room;
// the round's end waits exactly while a Get is queued or open; a Get ends
// exactly when its bytes, read at once, are no longer "need more", and
// gives the name the metadata in them gives; the HTTP answer does not
// depend on how its bytes are cut; the model stays within its bounds,
// holds only accepted names that a metadata answer gave, at addresses that
// sent them, and Add says true exactly when it changed; each printed line
// has three fields, no control byte, and unescapes to the machine's texts.
#include "FuzzTarget.h"

#include "ListFormat.h"
#include "discovery/DiscoveredMachines.h"
#include "discovery/HttpResponse.h"
#include "discovery/TolerantXml.h"
#include "discovery/WsdMessages.h"
#include "discovery/WsdRound.h"
#include "discovery/WsdXAddr.h"
#include "shares/MachineName.h"
#include "shares/Utf.h"

#include <arpa/inet.h>

#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kSeparator = "\n--8<--\n";
constexpr char kProbeId[] = "urn:uuid:ours";
constexpr int kTimeoutMs = 3000;
constexpr int kStepMs = 10;  // the time one piece takes
static_assert(WsdRound::kMaxAnswer == kHttpMaxHead + kHttpMaxBody);

// The senders, as QHostAddress::toString gives them.
struct Sender {
    const char* text;
    bool ipv6;
};
constexpr Sender kSenders[] = {
    {"10.0.0.1", false},
    {"192.168.1.20", false},
    {"fe80::5%eth0", true},
    {"fe80::1%wlan0", true},
};

bool Printable(std::string_view s)
{
    for (char c : s)
        if (c <= 0x20 || c >= 0x7F)
            return false;
    return true;
}

// The address of `text` (its zone dropped) in binary, as QHostAddress
// compares them once WithoutScope has cleared the zone.
std::string Binary(std::string_view text, bool ipv6)
{
    std::string s(text.substr(0, text.find('%')));
    unsigned char buffer[16];
    if (inet_pton(ipv6 ? AF_INET6 : AF_INET, s.c_str(), buffer) != 1)
        return std::string();
    return std::string(reinterpret_cast<const char*>(buffer), ipv6 ? 16 : 4);
}

std::vector<std::string_view> Split(std::string_view input)
{
    std::vector<std::string_view> pieces;
    for (;;) {
        const std::size_t at = input.find(kSeparator);
        pieces.push_back(input.substr(0, at));
        if (at == std::string_view::npos)
            return pieces;
        input.remove_prefix(at + kSeparator.size());
    }
}

// ---- The HTTP answer as it arrives ----

// What one fetch's connection has given: the state of the last reading.
struct Answer {
    HttpResponse::State state = HttpResponse::kNeedMore;
    bool overflow = false;  // more than head and body may take: dropped
    int status = 0;
    std::string body;
};

bool SameAnswer(const Answer& a, const Answer& b)
{
    if (a.overflow || b.overflow)
        return a.overflow == b.overflow;
    if (a.state != b.state)
        return false;
    return a.state != HttpResponse::kComplete || (a.status == b.status && a.body == b.body);
}

// The answer as read here: all bytes received so far read again on each
// arrival; anything but "need more" ends the Get.
bool Take(std::string& received, std::string_view bytes, bool closed, Answer& answer)
{
    received += bytes;
    if (received.size() > kHttpMaxHead + kHttpMaxBody) {
        answer.overflow = true;
        return true;
    }
    HttpResponse r = ParseHttpResponse(received, closed);
    if (r.state == HttpResponse::kNeedMore && !closed)
        return false;
    answer.state = r.state;
    answer.status = r.status;
    answer.body = std::move(r.body);
    return true;
}

// `stream` arriving in `pieces`, then the close if `closed`.
Answer Arrive(const std::vector<std::string_view>& pieces, bool closed)
{
    std::string received;
    Answer answer;
    for (const std::string_view piece : pieces)
        if (Take(received, piece, false, answer))
            return answer;
    if (closed)
        Take(received, "", true, answer);
    return answer;
}

// The answer does not depend on where the bytes are cut: at once, after
// every CR (where a CRLF may be split), and, for short streams, byte by
// byte.
void CheckCuts(std::string_view stream, bool closed)
{
    const Answer whole = Arrive({stream}, closed);
    std::vector<std::string_view> atCr;
    std::size_t from = 0;
    for (std::size_t i = 0; i < stream.size() && atCr.size() < 256; ++i)
        if (stream[i] == '\r') {
            atCr.push_back(stream.substr(from, i + 1 - from));
            from = i + 1;
        }
    atCr.push_back(stream.substr(from));
    FUZZ_CHECK(SameAnswer(Arrive(atCr, closed), whole));
    if (stream.size() <= 512) {
        std::vector<std::string_view> bytes;
        for (std::size_t i = 0; i < stream.size(); ++i)
            bytes.push_back(stream.substr(i, 1));
        FUZZ_CHECK(SameAnswer(Arrive(bytes, closed), whole));
    }
    if (whole.state == HttpResponse::kComplete && !whole.overflow)
        FUZZ_CHECK(whole.body.size() <= kHttpMaxBody && whole.body.size() <= stream.size());
}

// ---- Our messages ----

// Our Resolve names the endpoint and our id, and is no reply.
void CheckResolve(const std::string& message, const std::string& id, const std::string& endpoint)
{
    const std::optional<XmlElement> root = ParseTolerantXml(message);
    FUZZ_CHECK(root && root->name == "Envelope");
    const XmlElement* address = root->Find({"Body", "Resolve", "EndpointReference", "Address"});
    const XmlElement* messageId = root->Find({"Header", "MessageID"});
    FUZZ_CHECK(address && address->text == endpoint && address->children.empty());
    FUZZ_CHECK(messageId && messageId->text == id);
    FUZZ_CHECK(!ParseWsdReply(message) && message.size() <= kWsdMaxMessage);
}

// The head lines of our POST, without the blank line; the body after it.
std::vector<std::string_view> HeadLines(std::string_view request, std::string_view& body)
{
    const std::size_t end = request.find("\r\n\r\n");
    FUZZ_CHECK(end != std::string_view::npos);
    body = request.substr(end + 4);
    std::vector<std::string_view> lines;
    std::string_view head = request.substr(0, end);
    for (;;) {
        const std::size_t at = head.find("\r\n");
        lines.push_back(head.substr(0, at));
        if (at == std::string_view::npos)
            return lines;
        head.remove_prefix(at + 2);
    }
}

// The POST of a Get: our six head lines, nothing a path could add, a Host
// that names the sender, the length of the body, and a body that reads
// back with the endpoint and our id.
void CheckGet(const std::string& request, const WsdXAddr& x, const Sender& sender,
              const std::string& id, const std::string& endpoint)
{
    std::string_view body;
    const std::vector<std::string_view> lines = HeadLines(request, body);
    FUZZ_CHECK(lines.size() == 6);
    for (const std::string_view line : lines)
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos);
    const std::string_view first = lines[0];
    FUZZ_CHECK(first.substr(0, 5) == "POST " && first.find(' ', 5) == 5 + x.path.size() &&
               first.substr(5 + x.path.size()) == " HTTP/1.1");
    FUZZ_CHECK(lines[1].substr(0, 6) == "Host: ");
    std::string_view host = lines[1].substr(6, lines[1].rfind(':') - 6);
    if (sender.ipv6) {
        FUZZ_CHECK(host.size() > 2 && host.front() == '[' && host.back() == ']');
        host = host.substr(1, host.size() - 2);
    }
    FUZZ_CHECK(Binary(host, sender.ipv6) == Binary(sender.text, sender.ipv6));
    FUZZ_CHECK(lines[1].substr(lines[1].rfind(':') + 1) == std::to_string(x.port));
    FUZZ_CHECK(lines[5] == "Content-Length: " + std::to_string(body.size()));
    const std::optional<XmlElement> root = ParseTolerantXml(body);
    FUZZ_CHECK(root && root->name == "Envelope");
    const XmlElement* to = root->Find({"Header", "To"});
    const XmlElement* messageId = root->Find({"Header", "MessageID"});
    FUZZ_CHECK(to && to->text == endpoint && messageId && messageId->text == id);
}

// ---- The model and what is printed ----

// The line DiscoverCommand prints for `m`, each field read back.
void CheckPrinted(const DiscoveredMachine& m)
{
    std::string addresses;
    for (const std::string& a : m.addresses)
        addresses += (addresses.empty() ? "" : ",") + a;
    const std::string name = EscapeField(Utf8ToUtf16(m.name));
    const std::string where = EscapeField(Utf8ToUtf16(addresses));
    const std::string line =
        name + '\t' + where + '\t' + DiscoverySourcesText(m.sources, ",") + '\n';
    std::size_t tabs = 0;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        FUZZ_CHECK(c == '\t' || (c >= 0x20 && c != 0x7F));
        tabs += c == '\t';
    }
    FUZZ_CHECK(tabs == 2 && line.back() == '\n');
    const std::optional<std::u16string> nameBack = UnescapeField(name);
    const std::optional<std::u16string> whereBack = UnescapeField(where);
    FUZZ_CHECK(nameBack && *nameBack == Utf8ToUtf16(m.name));
    FUZZ_CHECK(whereBack && *whereBack == Utf8ToUtf16(addresses));
}

std::string PrefillName(std::size_t i)
{
    return "pre-" + std::to_string(i);
}

// kMaxMachines - 1 machines of another source, made once.
const DiscoveredMachines& Prefilled()
{
    static const DiscoveredMachines full = [] {
        DiscoveredMachines m;
        for (std::size_t i = 0; i + 1 < DiscoveredMachines::kMaxMachines; ++i)
            m.Add(PrefillName(i), "192.0.2.1", kSourceMdns, 0);
        return m;
    }();
    return full;
}

// What Add may change, without the time.
bool SameShown(const std::vector<DiscoveredMachine>& a, const std::vector<DiscoveredMachine>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].addresses != b[i].addresses ||
            a[i].sources != b[i].sources)
            return false;
    return true;
}

// A Get the round started, as seen from here.
struct OpenGet {
    int id = 0;
    std::size_t sender = 0;
    bool patient = true;
    std::string sent;  // everything the peer sent on it
};

// An endpoint's XAddr that a reply answering us offered: the first one of
// its match on the address of the sender it came from.
struct Offer {
    std::size_t sender = 0;
    WsdXAddr xaddr;
};

class Driver {
public:
    explicit Driver(bool prefilled)
        : m_prefilled(prefilled), m_round(
                                      kProbeId, [this] { return NewId(); }, kTimeoutMs)
    {
        if (prefilled)
            m_machines = Prefilled();
        // WsdProber's two Probes.
        m_round.Sent(0, true);
        m_round.Sent(WsdRoundEnd::kProbeGapMs, true);
        m_now = m_lastSent = WsdRoundEnd::kProbeGapMs;
        CheckRoundEnd();
    }

    void Datagram(std::size_t sender, std::string_view bytes);
    void Connection(std::size_t which, std::string_view bytes, bool closed);
    void TimeOut();
    void Impatient(std::size_t which);
    void Tick() { m_now += kStepMs; }

private:
    std::string NewId()
    {
        m_issued.push_back("urn:uuid:ours-" + std::to_string(m_issued.size() + 1));
        return m_issued.back();
    }
    void Offered(const WsdReply& reply, std::size_t sender);
    void CheckResolves(const std::vector<std::string>& resolves, const WsdReply* reply,
                       std::size_t issuedBefore);
    void Schedule();
    void CheckStart(int id);
    void CheckRoundEnd() const;
    void Ended(std::size_t which);
    void Found(const std::string& name, std::size_t sender);
    void CheckModel() const;

    bool m_prefilled;
    std::vector<std::string> m_issued;  // every MessageID the round asked for, in order
    WsdRound m_round;
    std::set<std::string> m_ourIds{kProbeId};  // the Probe's and our Resolves' ids
    std::set<std::string> m_resolved;
    std::set<std::string> m_started;  // endpoints a Get went to
    std::multimap<std::string, Offer> m_offers;
    std::set<std::string> m_namesFound;
    std::vector<OpenGet> m_open;  // in the order started
    std::set<int> m_startedIds;
    int m_datagrams = 0;
    int m_startedCount = 0;
    int m_perSender[std::size(kSenders)] = {};
    std::int64_t m_now = 0;
    std::int64_t m_lastSent = 0;
    std::int64_t m_stamp = 0;
    DiscoveredMachines m_machines;
};

void Driver::Datagram(std::size_t sender, std::string_view bytes)
{
    const std::size_t issuedBefore = m_issued.size();
    const int queuedBefore = m_round.Queued();
    const std::vector<std::string> resolves = m_round.Datagram(bytes, kSenders[sender].text);
    const bool counted = ++m_datagrams <= WsdRound::kMaxDatagrams;
    const std::optional<WsdReply> reply = ParseWsdReply(bytes);
    if (reply)
        for (const WsdMatch& m : reply->matches) {
            FUZZ_CHECK(!m.endpoint.empty() && m.endpoint.size() <= kWsdMaxEndpoint);
            FUZZ_CHECK(Printable(m.endpoint));
            FUZZ_CHECK(m.xaddrs.size() <= 8);
        }
    const bool answersUs =
        counted && bytes.size() <= kWsdMaxMessage && reply && m_ourIds.count(reply->relatesTo);
    if (!answersUs) {
        // Nothing of it is taken.
        FUZZ_CHECK(resolves.empty() && m_issued.size() == issuedBefore &&
                   m_round.Queued() == queuedBefore);
    } else {
        Offered(*reply, sender);
    }
    CheckResolves(resolves, answersUs ? &*reply : nullptr, issuedBefore);
    for (std::size_t i = 0; i < resolves.size(); ++i) {
        m_round.Sent(m_now, false);  // as WsdProber sends each
        m_lastSent = std::max(m_lastSent, m_now);
    }
    Schedule();
}

// Notes what each match of `reply` offers to fetch from `sender`.
void Driver::Offered(const WsdReply& reply, std::size_t sender)
{
    const Sender& from = kSenders[sender];
    for (const WsdMatch& m : reply.matches)
        for (const std::string& url : m.xaddrs) {
            const std::optional<WsdXAddr> x = ParseWsdXAddr(url);
            if (!x)
                continue;
            FUZZ_CHECK(IsAcceptableAddress(x->host) && x->host.find('%') == std::string::npos);
            FUZZ_CHECK(x->port != 0 && !x->path.empty() && x->path[0] == '/');
            FUZZ_CHECK(Printable(x->path) && url.size() <= kWsdMaxXAddr);
            if (x->ipv6 != from.ipv6 || Binary(x->host, x->ipv6) != Binary(from.text, from.ipv6))
                continue;
            m_offers.insert({m.endpoint, {sender, *x}});
            break;
        }
}

// Each Resolve: a new id of ours, in the order asked for, for an endpoint
// of `reply` that gave no XAddr, never resolved before.
void Driver::CheckResolves(const std::vector<std::string>& resolves, const WsdReply* reply,
                           std::size_t issuedBefore)
{
    FUZZ_CHECK(m_issued.size() == issuedBefore + resolves.size());
    for (std::size_t i = 0; i < resolves.size(); ++i) {
        const std::optional<XmlElement> root = ParseTolerantXml(resolves[i]);
        FUZZ_CHECK(root);
        const XmlElement* address = root->Find({"Body", "Resolve", "EndpointReference", "Address"});
        FUZZ_CHECK(address && reply);
        const std::string& endpoint = address->text;
        bool asked = false;
        for (const WsdMatch& m : reply->matches)
            asked = asked || (m.endpoint == endpoint && m.xaddrs.empty());
        FUZZ_CHECK(asked && m_resolved.insert(endpoint).second);
        FUZZ_CHECK(int(m_resolved.size()) <= WsdRound::kMaxResolves);
        const std::string& id = m_issued[issuedBefore + i];
        CheckResolve(resolves[i], id, endpoint);
        m_ourIds.insert(id);
    }
}

// WsdProber's StartFetches, and what must hold after it.
void Driver::Schedule()
{
    for (const WsdRound::Step& step : m_round.Schedule()) {
        if (step.kind == WsdRound::Step::kStart) {
            CheckStart(step.fetch);
            continue;
        }
        // Only a Get past its patience makes room, and only at kMaxOpen.
        std::size_t at = 0;
        while (at < m_open.size() && m_open[at].id != step.fetch)
            ++at;
        FUZZ_CHECK(at < m_open.size() && !m_open[at].patient);
        FUZZ_CHECK(int(m_open.size()) == WsdRound::kMaxOpen);
        for (std::size_t i = 0; i < at; ++i)
            FUZZ_CHECK(m_open[i].patient);  // the oldest impatient one
        m_open.erase(m_open.begin() + std::ptrdiff_t(at));
    }
    int patient = 0;
    for (const OpenGet& g : m_open)
        patient += g.patient;
    FUZZ_CHECK(m_round.Patient() == patient && m_round.Open() == int(m_open.size()));
    FUZZ_CHECK(patient <= WsdRound::kMaxParallel && m_round.Open() <= WsdRound::kMaxOpen);
    FUZZ_CHECK(m_startedCount + m_round.Queued() <= WsdRound::kMaxFetches);
    // Nothing waits while a place is free.
    FUZZ_CHECK(m_round.Queued() == 0 || patient == WsdRound::kMaxParallel ||
               (m_round.Open() == WsdRound::kMaxOpen && patient == m_round.Open()));
    CheckRoundEnd();
}

// A Get the round started: a new one, to an endpoint never fetched, at
// the XAddr a reply from its sender offered, with our POST.
void Driver::CheckStart(int id)
{
    FUZZ_CHECK(m_startedIds.insert(id).second);
    const std::string& text = m_round.Sender(id);
    std::size_t sender = 0;
    while (sender < std::size(kSenders) && text != kSenders[sender].text)
        ++sender;
    FUZZ_CHECK(sender < std::size(kSenders));
    FUZZ_CHECK(++m_startedCount <= WsdRound::kMaxFetches);
    FUZZ_CHECK(++m_perSender[sender] <= WsdRound::kMaxFetchesPerSender);
    const std::size_t issuedBefore = m_issued.size();
    const std::string request = m_round.Request(id);
    FUZZ_CHECK(m_issued.size() == issuedBefore + 1);
    std::string_view body;
    HeadLines(request, body);
    const std::optional<XmlElement> root = ParseTolerantXml(body);
    const XmlElement* to = root ? root->Find({"Header", "To"}) : nullptr;
    FUZZ_CHECK(to && m_started.insert(to->text).second);
    const Offer* offer = nullptr;
    const auto [from, end] = m_offers.equal_range(to->text);
    for (auto it = from; it != end && !offer; ++it)
        if (it->second.sender == sender && it->second.xaddr.port == m_round.Port(id) &&
            request.compare(5, it->second.xaddr.path.size() + 1, it->second.xaddr.path + ' ') == 0)
            offer = &it->second;
    FUZZ_CHECK(offer);
    CheckGet(request, offer->xaddr, kSenders[sender], m_issued.back(), to->text);
    m_open.push_back({id, sender, true, {}});
}

// The round waits for its deadline exactly while a Get is queued or open,
// else for the answer window after the last message sent.
void Driver::CheckRoundEnd() const
{
    const std::int64_t want =
        m_round.Queued() + m_round.Open() > 0
            ? kTimeoutMs
            : std::min<std::int64_t>(kTimeoutMs, m_lastSent + WsdRoundEnd::kAnswerWindowMs);
    FUZZ_CHECK(m_round.EndsAt() == want);
}

void Driver::Ended(std::size_t which)
{
    m_open.erase(m_open.begin() + std::ptrdiff_t(which));
    Schedule();
}

// A Get that ran out of time had only "need more" from every arrival: so
// has everything it got, read at once.
void Driver::TimeOut()
{
    if (m_open.empty())
        return;
    const Answer whole = Arrive({m_open.front().sent}, false);
    FUZZ_CHECK(!whole.overflow && whole.state == HttpResponse::kNeedMore);
    CheckCuts(m_open.front().sent, false);
    m_round.End(m_open.front().id);
    Ended(0);
}

// The patience of the `which`-th Get within it (counted from the oldest,
// round) is over.
void Driver::Impatient(std::size_t which)
{
    std::vector<OpenGet*> patient;
    for (OpenGet& g : m_open)
        if (g.patient)
            patient.push_back(&g);
    if (patient.empty())
        return;
    OpenGet& g = *patient[which % patient.size()];
    g.patient = false;
    m_round.Impatient(g.id);
    Schedule();
}

// Bytes on a Get's connection: it ends exactly when all it got, read at
// once, is more than may come or no longer "need more", and then gives
// the name its metadata gives.
void Driver::Connection(std::size_t which, std::string_view bytes, bool closed)
{
    if (m_open.empty())
        return;
    which %= m_open.size();
    OpenGet& g = m_open[which];
    g.sent += bytes;
    std::optional<std::string> name;
    const bool over = m_round.Received(g.id, bytes, closed, name);
    Answer whole;
    std::string all;
    const bool done = Take(all, g.sent, closed, whole);
    FUZZ_CHECK(over == done);
    if (!over) {
        FUZZ_CHECK(!name);
        return;
    }
    CheckCuts(g.sent, closed);
    std::optional<std::string> want;
    if (!whole.overflow && whole.state == HttpResponse::kComplete && whole.status == 200)
        if (const std::optional<WsdComputer> c = ParseWsdMetadata(whole.body))
            want = c->name;
    FUZZ_CHECK(name == want);
    const std::size_t sender = g.sender;
    Ended(which);
    if (name) {
        FUZZ_CHECK(IsAcceptableMachineName(*name));
        Found(*name, sender);
    }
}

// NetworkMachineFinder::Found with the name and the sender's address.
void Driver::Found(const std::string& name, std::size_t sender)
{
    m_namesFound.insert(name);
    const std::vector<DiscoveredMachine> before = m_machines.Items();
    const bool changed = m_machines.Add(name, kSenders[sender].text, kSourceWsd, ++m_stamp);
    FUZZ_CHECK(changed == !SameShown(before, m_machines.Items()));
    CheckModel();
}

void Driver::CheckModel() const
{
    const std::vector<DiscoveredMachine>& items = m_machines.Items();
    FUZZ_CHECK(items.size() <= DiscoveredMachines::kMaxMachines);
    std::set<std::string> keys;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const DiscoveredMachine& m = items[i];
        FUZZ_CHECK(IsAcceptableMachineName(m.name) && keys.insert(MachineKey(m.name)).second);
        FUZZ_CHECK(m.addresses.size() <= DiscoveredMachines::kMaxAddresses);
        const bool before = m_prefilled && i + 1 < DiscoveredMachines::kMaxMachines;
        if (before) {
            FUZZ_CHECK(m.name == PrefillName(i));
            continue;
        }
        FUZZ_CHECK(m_namesFound.count(m.name) && m.sources == kSourceWsd);
        std::set<std::string> seen;
        for (const std::string& a : m.addresses) {
            FUZZ_CHECK(seen.insert(a).second);
            bool isSender = false;
            for (const Sender& s : kSenders)
                isSender = isSender || a == s.text;
            FUZZ_CHECK(isSender);
        }
        CheckPrinted(m);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Prefilled();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    Driver round((data[0] & 1) != 0);
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (const std::string_view piece : Split(input)) {
        if (piece.empty())
            continue;
        round.Tick();
        const unsigned control = static_cast<unsigned char>(piece[0]);
        const std::string_view bytes = piece.substr(1);
        if (control & 0x10)
            round.TimeOut();
        if (control & 0x80)
            round.Impatient((control >> 5) & 3);
        if (control & 0x04)
            round.Connection((control >> 5) & 3, bytes, (control & 0x08) != 0);
        else
            round.Datagram(control & 3, bytes);
    }
    return 0;
}
