// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the discovery datagram path as a whole, from the bytes a
// peer sends to the line lanscry-list prints. The path lives in WsdProber
// (Qt sockets), so this target runs the pure steps in the order WsdProber
// takes them, with the round's state kept the same way: a datagram is read
// by ParseWsdReply and dropped unless it answers one of our messages; a
// match without XAddrs gets a Resolve, one with XAddrs a Get on the first
// XAddr whose host is the sender, within the round's bounds; the Get goes
// out as BuildWsdGet in BuildHttpPost; what comes back on its connection is
// read by ParseHttpResponse as it arrives, and a 200 body by
// ParseWsdMetadata; the name found goes into DiscoveredMachines::Add with
// the sender's address, as NetworkMachineFinder does; every machine is then
// printed as DiscoverCommand prints it, through EscapeField.
//
// The input is one byte of set-up (bit 0: the model already holds
// kMaxMachines - 1 other machines), then pieces split at kSeparator. A
// piece's first byte says what it is: bits 0-1 the sender, bit 2 a datagram
// (0) or bytes on a fetch's connection (1), bit 3 the peer closes after
// them, bit 4 the oldest open fetch times out first, bits 5-6 which open
// fetch the bytes are for.
//
// Checked after each step: matches and XAddrs within their bounds; our
// Resolve and Get carry the endpoint and our id and read back as such; the
// POST has exactly our header lines and a Host naming the sender; the HTTP
// answer does not depend on how its bytes are cut; the model stays within
// its bounds, holds only accepted names that a metadata answer gave, at
// addresses that sent them, and Add says true exactly when it changed; each
// printed line has three fields, no control byte, and unescapes to the
// machine's texts.
#include "FuzzTarget.h"

#include "ListFormat.h"
#include "discovery/DiscoveredMachines.h"
#include "discovery/HttpResponse.h"
#include "discovery/TolerantXml.h"
#include "discovery/WsdMessages.h"
#include "discovery/WsdXAddr.h"
#include "shares/MachineName.h"
#include "shares/Utf.h"

#include <arpa/inet.h>

#include <cstring>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kSeparator = "\n--8<--\n";
constexpr char kProbeId[] = "urn:uuid:ours";

// WsdProber's bounds (WsdProber.h; the Qt class is not linked here).
constexpr int kMaxFetches = 256;
constexpr std::size_t kMaxParallel = 16;
constexpr int kMaxResolves = 256;
constexpr int kMaxDatagrams = 4096;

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

// WsdProber's `take`: all bytes received so far read again on each
// arrival; anything but "need more" ends the fetch.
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

struct Fetch {
    std::string endpoint;
    std::size_t sender = 0;
    WsdXAddr xaddr;
    std::string received;
    std::string sent;  // everything the peer sent, for CheckCuts
};

class Round {
public:
    explicit Round(bool prefilled) : m_prefilled(prefilled)
    {
        if (prefilled)
            m_machines = Prefilled();
    }

    void Datagram(std::size_t sender, std::string_view bytes);
    void Connection(std::size_t which, std::string_view bytes, bool closed);
    void TimeOut();

private:
    std::string NewId(const char* kind)
    {
        return "urn:uuid:ours-" + std::string(kind) + '-' + std::to_string(++m_ids);
    }
    void Match(const WsdMatch& match, std::size_t sender);
    void StartFetches();
    void EndFetch(std::size_t which);
    void Found(const std::string& name, std::size_t sender);
    void CheckModel() const;

    bool m_prefilled;
    std::set<std::string> m_ourIds{kProbeId};
    std::set<std::string> m_seenEndpoints;
    std::set<std::string> m_resolving;
    std::set<std::string> m_namesFound;
    int m_resolves = 0;
    int m_datagrams = 0;
    int m_fetchesStarted = 0;
    int m_ids = 0;
    std::int64_t m_now = 0;
    std::deque<Fetch> m_queue;
    std::vector<Fetch> m_open;
    DiscoveredMachines m_machines;
};

void Round::Datagram(std::size_t sender, std::string_view bytes)
{
    if (++m_datagrams > kMaxDatagrams || bytes.size() > kWsdMaxMessage || bytes.empty())
        return;
    const std::optional<WsdReply> reply = ParseWsdReply(bytes);
    if (!reply)
        return;
    for (const WsdMatch& m : reply->matches) {
        FUZZ_CHECK(!m.endpoint.empty() && m.endpoint.size() <= kWsdMaxEndpoint);
        FUZZ_CHECK(Printable(m.endpoint));
        FUZZ_CHECK(m.xaddrs.size() <= 8);
    }
    if (!m_ourIds.count(reply->relatesTo))
        return;
    for (const WsdMatch& m : reply->matches)
        Match(m, sender);
    StartFetches();
}

void Round::Match(const WsdMatch& match, std::size_t sender)
{
    if (m_seenEndpoints.count(match.endpoint))
        return;
    if (match.xaddrs.empty()) {
        if (m_resolves >= kMaxResolves || m_resolving.count(match.endpoint))
            return;
        ++m_resolves;
        m_resolving.insert(match.endpoint);
        const std::string id = NewId("resolve");
        m_ourIds.insert(id);
        CheckResolve(BuildWsdResolve(id, match.endpoint), id, match.endpoint);
        return;
    }
    const Sender& from = kSenders[sender];
    for (const std::string& url : match.xaddrs) {
        const std::optional<WsdXAddr> x = ParseWsdXAddr(url);
        if (!x)
            continue;
        FUZZ_CHECK(IsAcceptableAddress(x->host) && x->host.find('%') == std::string::npos);
        FUZZ_CHECK(x->port != 0 && !x->path.empty() && x->path[0] == '/');
        FUZZ_CHECK(Printable(x->path) && url.size() <= kWsdMaxXAddr);
        if (x->ipv6 != from.ipv6 || Binary(x->host, x->ipv6) != Binary(from.text, from.ipv6))
            continue;
        if (m_fetchesStarted + int(m_queue.size()) >= kMaxFetches)
            return;
        m_seenEndpoints.insert(match.endpoint);
        m_queue.push_back({match.endpoint, sender, *x, {}, {}});
        return;
    }
}

void Round::StartFetches()
{
    while (!m_queue.empty() && m_open.size() < kMaxParallel) {
        m_open.push_back(std::move(m_queue.front()));
        m_queue.pop_front();
        ++m_fetchesStarted;
        FUZZ_CHECK(m_fetchesStarted <= kMaxFetches);
        const Fetch& f = m_open.back();
        const std::string id = NewId("get");
        CheckGet(BuildHttpPost(f.xaddr, BuildWsdGet(id, f.endpoint)), f.xaddr, kSenders[f.sender],
                 id, f.endpoint);
    }
}

void Round::EndFetch(std::size_t which)
{
    m_open.erase(m_open.begin() + std::ptrdiff_t(which));
    StartFetches();
}

// A fetch that ran out of time had only "need more" from every arrival:
// so has everything it got, read at once.
void Round::TimeOut()
{
    if (m_open.empty())
        return;
    const Answer whole = Arrive({m_open.front().sent}, false);
    FUZZ_CHECK(!whole.overflow && whole.state == HttpResponse::kNeedMore);
    CheckCuts(m_open.front().sent, false);
    EndFetch(0);
}

void Round::Connection(std::size_t which, std::string_view bytes, bool closed)
{
    if (m_open.empty())
        return;
    which %= m_open.size();
    Fetch& f = m_open[which];
    f.sent += bytes;
    Answer answer;
    if (!Take(f.received, bytes, false, answer) && !(closed && Take(f.received, "", true, answer)))
        return;
    // The arrivals as they came answer as all of them at once.
    FUZZ_CHECK(SameAnswer(answer, Arrive({f.sent}, closed)));
    CheckCuts(f.sent, closed);
    if (!answer.overflow && answer.state == HttpResponse::kComplete && answer.status == 200)
        if (const std::optional<WsdComputer> c = ParseWsdMetadata(answer.body)) {
            FUZZ_CHECK(IsAcceptableMachineName(c->name));
            Found(c->name, f.sender);
        }
    EndFetch(which);
}

// NetworkMachineFinder::Found with the name and the sender's address.
void Round::Found(const std::string& name, std::size_t sender)
{
    m_namesFound.insert(name);
    const std::vector<DiscoveredMachine> before = m_machines.Items();
    const bool changed = m_machines.Add(name, kSenders[sender].text, kSourceWsd, ++m_now);
    FUZZ_CHECK(changed == !SameShown(before, m_machines.Items()));
    CheckModel();
}

void Round::CheckModel() const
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
    Round round((data[0] & 1) != 0);
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (const std::string_view piece : Split(input)) {
        if (piece.empty())
            continue;
        const unsigned control = static_cast<unsigned char>(piece[0]);
        const std::string_view bytes = piece.substr(1);
        if (control & 0x10)
            round.TimeOut();
        if (control & 0x04)
            round.Connection((control >> 5) & 3, bytes, (control & 0x08) != 0);
        else
            round.Datagram(control & 3, bytes);
    }
    return 0;
}
