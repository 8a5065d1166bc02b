// SPDX-License-Identifier: GPL-3.0-or-later
// discovery_bounds_peer: the peers that once held a discovery round far past
// its end. Each runs for SECONDS, then exits by itself.
//
//   mdns IFACE ADDRESS COUNT SECONDS BUSY_SECONDS
//       announces COUNT _smb._tcp services over mDNS from ADDRESS:5353
//       ("Share N" on host lanscry-many.local at ADDRESS): for BUSY_SECONDS
//       over and over without a pause, which keeps the daemon that listens
//       busy, then only when a query for _smb._tcp asks (at most twice a
//       second). Prints "announced N" after the first announcement and
//       "quiet" when it turns quiet.
//   flood IFACE SECONDS ADDRESS...
//       answers every WS-Discovery Probe with a flood of datagrams to the
//       prober, from each ADDRESS in a thread of its own, for 10 s: each a
//       well-formed ProbeMatches of about 63 KB that relates to the Probe,
//       with hundreds of endpoints whose XAddrs name another address (read
//       in full, fetched never). Prints "flooding" once it listens.
//   stall IFACE GOOD SECONDS OWN SPREAD ADDRESS...
//       answers every Probe with OWN endpoints from GOOD and SPREAD more
//       dealt in turn among the ADDRESSes, whose metadata (on port 5357 of
//       their address) stalls after the request, trickles a header or
//       streams a body slowly, without end; 100 ms later GOOD answers with
//       one more endpoint, whose metadata names BOUNDSGOOD. Prints
//       "listening" once it does.
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWsdPort = 3702;
constexpr int kHttpPort = 5357;
constexpr int kMdnsPort = 5353;

[[noreturn]] void Die(const std::string& what)
{
    std::perror(what.c_str());
    std::exit(1);
}

sockaddr_in Address(const std::string& ip, int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    if (inet_pton(AF_INET, ip.c_str(), &a.sin_addr) != 1)
        Die("address " + ip);
    return a;
}

int Bound(int type, const std::string& ip, int port)
{
    const int fd = socket(AF_INET, type, 0);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = Address(ip, port);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        Die("bind " + ip + ":" + std::to_string(port));
    return fd;
}

// A UDP socket on *:PORT in GROUP on IFACE.
int GroupSocket(const char* iface, const char* group, int port)
{
    const int fd = Bound(SOCK_DGRAM, "0.0.0.0", port);
    ip_mreqn m{};
    inet_pton(AF_INET, group, &m.imr_multiaddr);
    m.imr_ifindex = int(if_nametoindex(iface));
    if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) != 0)
        Die("IP_ADD_MEMBERSHIP");
    return fd;
}

std::string Between(const std::string& s, const std::string& open, const std::string& close)
{
    const std::size_t a = s.find(open);
    const std::size_t b = a == std::string::npos ? a : s.find(close, a + open.size());
    return b == std::string::npos ? std::string() : s.substr(a + open.size(), b - a - open.size());
}

// --- mdns -----------------------------------------------------------------

void PutName(std::string& p, const std::string& dotted)
{
    std::size_t at = 0;
    while (at < dotted.size()) {
        std::size_t dot = dotted.find('.', at);
        if (dot == std::string::npos)
            dot = dotted.size();
        p.push_back(char(dot - at));
        p.append(dotted, at, dot - at);
        at = dot + 1;
    }
    p.push_back('\0');
}

void Put16(std::string& p, unsigned v)
{
    p.push_back(char(v >> 8));
    p.push_back(char(v & 0xff));
}

void PutRecord(std::string& p, const std::string& name, unsigned type, bool unique,
               const std::string& data)
{
    PutName(p, name);
    Put16(p, type);
    Put16(p, 1 | (unique ? 0x8000 : 0));  // IN, cache-flush for unique records
    Put16(p, 0);
    Put16(p, 4500);  // TTL
    Put16(p, unsigned(data.size()));
    p += data;
}

// Responses of at most ~1400 bytes, each: PTR, SRV and TXT of its services
// and the host's A record.
std::vector<std::string> Announcements(const std::string& ip, int count)
{
    const std::string host = "lanscry-many.local";
    std::string a(4, '\0');
    inet_pton(AF_INET, ip.c_str(), a.data());
    std::vector<std::string> packets;
    std::string records;
    int inPacket = 0;
    auto flush = [&] {
        std::string p;
        Put16(p, 0), Put16(p, 0x8400), Put16(p, 0), Put16(p, unsigned(inPacket * 3 + 1));
        Put16(p, 0), Put16(p, 0);
        PutRecord(records, host, 1, true, a);
        packets.push_back(p + records);
        records.clear();
        inPacket = 0;
    };
    for (int i = 0; i < count; ++i) {
        const std::string instance = "Share " + std::to_string(i) + "._smb._tcp.local";
        std::string ptr, srv;
        PutName(ptr, instance);
        Put16(srv, 0), Put16(srv, 0), Put16(srv, 445);
        PutName(srv, host);
        PutRecord(records, "_smb._tcp.local", 12, false, ptr);
        PutRecord(records, instance, 33, true, srv);
        PutRecord(records, instance, 16, true, std::string(1, '\0'));
        if (++inPacket == 8)
            flush();
    }
    if (inPacket > 0)
        flush();
    return packets;
}

int Mdns(const char* iface, const std::string& ip, int count, int seconds, int busySeconds)
{
    const int fd = GroupSocket(iface, "224.0.0.251", kMdnsPort);
    in_addr self{};
    inet_pton(AF_INET, ip.c_str(), &self);
    const int ttl = 255, loop = 0;
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &self, sizeof self);
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    const std::vector<std::string> packets = Announcements(ip, count);
    const sockaddr_in group = Address("224.0.0.251", kMdnsPort);
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    const auto busyEnd = Clock::now() + std::chrono::seconds(busySeconds);
    auto last = Clock::now() - std::chrono::seconds(1);
    bool due = true, busy = true, first = true;
    const std::string smb("\x04_smb\x04_tcp\x05local", 16);
    std::vector<char> buffer(9000);
    while (Clock::now() < end) {
        if (busy && Clock::now() >= busyEnd) {
            busy = false;
            std::printf("quiet\n");
            std::fflush(stdout);
        }
        if (busy || (due && Clock::now() - last >= std::chrono::milliseconds(500))) {
            for (std::size_t i = 0; i < packets.size(); ++i) {
                sendto(fd, packets[i].data(), packets[i].size(), 0,
                       reinterpret_cast<const sockaddr*>(&group), sizeof group);
                if (i % 32 == 31)  // paced, or the daemon's socket drops most
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            if (first)
                std::printf("announced %d\n", count);
            std::fflush(stdout);
            first = false;
            last = Clock::now();
            due = false;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, busy ? 0 : 100) > 0) {
            const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
            // A query (QR clear) that names _smb._tcp.local.
            if (n > 12 && !(buffer[2] & 0x80) &&
                std::string(buffer.data(), std::size_t(n)).find(smb) != std::string::npos)
                due = true;
        }
    }
    return 0;
}

// --- WS-Discovery replies ------------------------------------------------

std::string Envelope(const std::string& relatesTo, const std::string& matches)
{
    return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
           "xmlns:wsd=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\">"
           "<soap:Header><wsa:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/"
           "ProbeMatches</wsa:Action><wsa:RelatesTo>" +
           relatesTo + "</wsa:RelatesTo></soap:Header><soap:Body><wsd:ProbeMatches>" + matches +
           "</wsd:ProbeMatches></soap:Body></soap:Envelope>";
}

std::string Match(const std::string& ip, const std::string& path)
{
    return "<wsd:ProbeMatch><wsa:EndpointReference><wsa:Address>urn:uuid:" + path + "-" + ip +
           "</wsa:Address></wsa:EndpointReference><wsd:Types>wsdp:Device</wsd:Types>"
           "<wsd:XAddrs>http://" +
           ip + ":" + std::to_string(kHttpPort) + "/" + path + "</wsd:XAddrs></wsd:ProbeMatch>";
}

// A ProbeMatches that relates to `id`, of about 63 KB: endpoints whose
// XAddrs name an address no datagram comes from.
std::string FloodDatagram(const std::string& id)
{
    std::string matches;
    for (int i = 0; matches.size() < 62000; ++i)
        matches += Match("169.254.10.99", "flood-" + std::to_string(i));
    return Envelope(id, matches);
}

// --- flood ----------------------------------------------------------------

// The prober's address and port, or 0, and what to send it: set by the
// main thread, read by the senders.
std::atomic<std::uint64_t> g_target{0};
std::atomic<std::int64_t> g_floodUntil{0};  // steady clock, ms
std::mutex g_floodLock;
std::string g_flood;  // under g_floodLock

std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

void Flooder(const std::string& ip, Clock::time_point end)
{
    const int fd = Bound(SOCK_DGRAM, ip, 0);
    int big = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    std::string datagram;
    while (Clock::now() < end) {
        const std::uint64_t t = g_target.load();
        if (!t || NowMs() > g_floodUntil.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = std::uint32_t(t >> 16);
        to.sin_port = std::uint16_t(t & 0xffff);
        {
            const std::lock_guard<std::mutex> hold(g_floodLock);
            datagram = g_flood;
        }
        // 64 at a time: one system call for many datagrams.
        iovec io{datagram.data(), datagram.size()};
        std::vector<mmsghdr> batch(64);
        for (mmsghdr& m : batch) {
            m.msg_hdr = {};
            m.msg_hdr.msg_name = &to;
            m.msg_hdr.msg_namelen = sizeof to;
            m.msg_hdr.msg_iov = &io;
            m.msg_hdr.msg_iovlen = 1;
        }
        sendmmsg(fd, batch.data(), unsigned(batch.size()), 0);
    }
    close(fd);
}

int Flood(const char* iface, int seconds, const std::vector<std::string>& senders)
{
    const int fd = GroupSocket(iface, "239.255.255.250", kWsdPort);
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    for (const std::string& ip : senders)
        threads.emplace_back(Flooder, ip, end);
    std::printf("flooding from %zu senders\n", senders.size());
    std::fflush(stdout);
    std::vector<char> buffer(70000);
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n =
            recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
        const std::string probe(buffer.data(), n > 0 ? std::size_t(n) : 0);
        if (probe.find("Probe</wsa:Action>") != std::string::npos) {
            {
                const std::lock_guard<std::mutex> hold(g_floodLock);
                g_flood = FloodDatagram(Between(probe, "<wsa:MessageID>", "</wsa:MessageID>"));
            }
            g_target = (std::uint64_t(from.sin_addr.s_addr) << 16) | from.sin_port;
            g_floodUntil = NowMs() + 10000;
        }
    }
    for (std::thread& t : threads)
        t.join();
    return 0;
}

// --- stall ----------------------------------------------------------------

struct Connection {
    std::string in;
    std::string kind;      // the path's first word, once the request is in
    bool started = false;  // the status line is out
    Clock::time_point next;
};

// What a metadata connection sends next, per kind; false: close it.
bool Serve(int fd, Connection& c)
{
    if (c.kind.empty() || Clock::now() < c.next)
        return true;
    std::string out;
    if (c.kind == "good") {
        const std::string body =
            "<?xml version=\"1.0\"?><soap:Envelope "
            "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
            "xmlns:pub=\"http://schemas.microsoft.com/windows/pub/2005/07\"><soap:Body>"
            "<wsx:Metadata xmlns:wsx=\"x\"><pub:Computer>BOUNDSGOOD/Workgroup:TEST</pub:Computer>"
            "</wsx:Metadata></soap:Body></soap:Envelope>";
        out = "HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\nContent-Length: " +
              std::to_string(body.size()) + "\r\n\r\n" + body;
        write(fd, out.data(), out.size());
        return false;
    }
    if (c.kind == "stall") {
        c.next = Clock::time_point::max();
        return true;
    }
    if (c.kind == "trickle") {  // a header that never ends, a byte at a time
        out = c.started ? "x" : "HTTP/1.1 200 OK\r\nX-Slow: ";
        c.next = Clock::now() + std::chrono::milliseconds(100);
    } else {  // stream: a body without an end, 1 KiB every 50 ms
        out = c.started ? std::string(1024, ' ') : "HTTP/1.0 200 OK\r\n\r\n<soap:Envelope>";
        c.next = Clock::now() + std::chrono::milliseconds(50);
    }
    c.started = true;
    return write(fd, out.data(), out.size()) >= 0 || errno == EAGAIN;
}

// A datagram to send at a time.
struct Pending {
    Clock::time_point at;
    int socket;
    std::string datagram;
    sockaddr_in to;
};

// The stalling peer: its sockets, its open metadata connections and what
// it has still to send.
struct StallPeer {
    std::string good;
    std::vector<std::string> others;
    int own = 0;     // stalling endpoints on the good machine's address
    int spread = 0;  // stalling endpoints dealt among the others
    int group = -1;
    std::vector<int> replies;    // per address: good, then the others
    std::vector<int> listeners;  // the same
    std::map<int, Connection> conns;
    std::vector<Pending> pending;

    // The answers to a Probe: the stalling endpoints at once, one datagram
    // per address, and 100 ms later the good one.
    void Answer(const std::string& id, const sockaddr_in& to)
    {
        const char* kinds[] = {"stall", "trickle", "stream"};
        std::vector<std::string> matches(1 + others.size());
        for (int i = 0; i < own + spread; ++i) {
            const std::size_t at = i < own ? 0 : 1 + std::size_t(i - own) % others.size();
            const std::string& ip = at == 0 ? good : others[at - 1];
            matches[at] += Match(ip, std::string(kinds[i % 3]) + "-" + std::to_string(i));
        }
        const auto now = Clock::now();
        for (std::size_t at = 0; at < matches.size(); ++at)
            if (!matches[at].empty())
                pending.push_back({now, replies[at], Envelope(id, matches[at]), to});
        pending.push_back({now + std::chrono::milliseconds(100), replies[0],
                           Envelope(id, Match(good, "good")), to});
    }

    void SendDue()
    {
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->at > Clock::now()) {
                ++it;
                continue;
            }
            sendto(it->socket, it->datagram.data(), it->datagram.size(), 0,
                   reinterpret_cast<sockaddr*>(&it->to), sizeof it->to);
            it = pending.erase(it);
        }
    }

    // Reads the request of connection `fd`, then serves it by its kind;
    // false when it is to be closed.
    bool Take(int fd, short revents, std::vector<char>& buffer)
    {
        Connection& c = conns[fd];
        if (revents & POLLIN) {
            const ssize_t n = read(fd, buffer.data(), buffer.size());
            if (n <= 0)
                return false;
            if (c.kind.empty()) {
                c.in.append(buffer.data(), std::size_t(n));
                if (c.in.find("\r\n\r\n") != std::string::npos) {
                    const std::string path = Between(c.in, "POST /", " ");
                    c.kind = path.substr(0, path.find('-'));
                }
            }
        }
        return !(revents & (POLLERR | POLLHUP)) && Serve(fd, c);
    }
};

int Stall(StallPeer& peer, const char* iface, int seconds)
{
    peer.group = GroupSocket(iface, "239.255.255.250", kWsdPort);
    std::vector<std::string> addresses = {peer.good};
    addresses.insert(addresses.end(), peer.others.begin(), peer.others.end());
    for (const std::string& ip : addresses) {
        peer.replies.push_back(Bound(SOCK_DGRAM, ip, kWsdPort));
        peer.listeners.push_back(Bound(SOCK_STREAM | SOCK_NONBLOCK, ip, kHttpPort));
        listen(peer.listeners.back(), 256);
    }
    std::printf("listening on %zu addresses\n", addresses.size());
    std::fflush(stdout);
    std::vector<char> buffer(70000);
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        std::vector<pollfd> fds = {{peer.group, POLLIN, 0}};
        for (int l : peer.listeners)
            fds.push_back({l, POLLIN, 0});
        for (auto& [fd, c] : peer.conns)
            fds.push_back({fd, POLLIN, 0});
        poll(fds.data(), fds.size(), 20);
        if (fds[0].revents & POLLIN) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = recvfrom(peer.group, buffer.data(), buffer.size(), 0,
                                       reinterpret_cast<sockaddr*>(&from), &len);
            const std::string probe(buffer.data(), n > 0 ? std::size_t(n) : 0);
            if (probe.find("Probe</wsa:Action>") != std::string::npos)
                peer.Answer(Between(probe, "<wsa:MessageID>", "</wsa:MessageID>"), from);
        }
        peer.SendDue();
        for (std::size_t i = 0; i < peer.listeners.size(); ++i)
            if (fds[1 + i].revents & POLLIN)
                for (int fd;
                     (fd = accept4(peer.listeners[i], nullptr, nullptr, SOCK_NONBLOCK)) >= 0;)
                    peer.conns[fd].next = Clock::now();
        for (std::size_t i = 1 + peer.listeners.size(); i < fds.size(); ++i)
            if (!peer.Take(fds[i].fd, fds[i].revents, buffer)) {
                close(fds[i].fd);
                peer.conns.erase(fds[i].fd);
            }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    std::vector<std::string> rest(argv + std::min(argc, 2), argv + argc);
    if (mode == "mdns" && rest.size() == 5)
        return Mdns(rest[0].c_str(), rest[1], std::atoi(rest[2].c_str()),
                    std::atoi(rest[3].c_str()), std::atoi(rest[4].c_str()));
    if (mode == "flood" && rest.size() >= 3)
        return Flood(rest[0].c_str(), std::atoi(rest[1].c_str()), {rest.begin() + 2, rest.end()});
    if (mode == "stall" && rest.size() >= 6) {
        StallPeer peer;
        peer.good = rest[1];
        peer.own = std::atoi(rest[3].c_str());
        peer.spread = std::atoi(rest[4].c_str());
        peer.others.assign(rest.begin() + 5, rest.end());
        return Stall(peer, rest[0].c_str(), std::atoi(rest[2].c_str()));
    }
    std::fprintf(stderr,
                 "usage: %s mdns IFACE ADDRESS COUNT SECONDS BUSY_SECONDS\n"
                 "       %s flood IFACE SECONDS ADDRESS...\n"
                 "       %s stall IFACE GOOD SECONDS OWN SPREAD ADDRESS...\n",
                 argv[0], argv[0], argv[0]);
    return 2;
}
