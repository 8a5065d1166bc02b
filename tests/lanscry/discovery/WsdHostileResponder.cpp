// SPDX-License-Identifier: GPL-3.0-or-later
// wsd_hostile_responder IFACE ADDRESS TRAP_ADDRESS TRAP_LOG
//
// A WS-Discovery device that answers every Probe on IFACE with what a
// hostile or broken peer could send: junk, truncated and oversized
// datagrams, DOCTYPEs with internal and external entities, nesting past any
// sane depth, unsolicited replies, XAddrs that name another address (the
// trap), a DNS name or other schemes, and metadata that is endless, stalled,
// chunked past the limit, or names a machine with control characters. One
// endpoint is well-formed: its metadata names HOSTILEGOOD. Another 400
// endpoints answer as MANY-N. Metadata is served on ADDRESS:5357; a
// connection to TRAP_ADDRESS:5357 is written to TRAP_LOG. Runs until killed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kPort = 3702;
constexpr int kHttpPort = 5357;
constexpr int kMany = 400;

std::string g_address;
std::string g_trap;

std::string Between(const std::string& s, const std::string& open, const std::string& close)
{
    const std::size_t a = s.find(open);
    if (a == std::string::npos)
        return {};
    const std::size_t b = s.find(close, a + open.size());
    return b == std::string::npos ? std::string() : s.substr(a + open.size(), b - a - open.size());
}

std::string Envelope(const std::string& relatesTo, const std::string& body,
                     const std::string& prolog = "")
{
    return prolog +
           "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
           "xmlns:wsd=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\">"
           "<soap:Header><wsa:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/"
           "ProbeMatches</wsa:Action><wsa:RelatesTo>" +
           relatesTo + "</wsa:RelatesTo></soap:Header><soap:Body>" + body +
           "</soap:Body></soap:Envelope>";
}

std::string Match(const std::string& endpoint, const std::string& xaddrs)
{
    return "<wsd:ProbeMatch><wsa:EndpointReference><wsa:Address>" + endpoint +
           "</wsa:Address></wsa:EndpointReference><wsd:Types>wsdp:Device</wsd:Types>"
           "<wsd:XAddrs>" +
           xaddrs + "</wsd:XAddrs></wsd:ProbeMatch>";
}

std::string Matches(const std::string& inner)
{
    return "<wsd:ProbeMatches>" + inner + "</wsd:ProbeMatches>";
}

std::string Url(const std::string& host, const std::string& path)
{
    return "http://" + host + ":" + std::to_string(kHttpPort) + "/" + path;
}

// Every reply to one Probe, in order.
std::vector<std::string> Replies(const std::string& id)
{
    std::vector<std::string> r;
    r.push_back("\x00\xff\x01junk that is no XML at all");
    r.push_back(
        Envelope(id, Matches(Match("urn:uuid:trunc", Url(g_address, "good")))).substr(0, 300));
    // Entity expansion, internal and external.
    r.push_back(Envelope(id, Matches(Match("urn:uuid:lol", "&lol9;")),
                         "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
                         "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
                         "<!ENTITY lol9 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"));
    r.push_back(Envelope(id, Matches(Match("urn:uuid:xxe", "&xxe;")),
                         "<!DOCTYPE x [<!ENTITY xxe SYSTEM \"" + Url(g_trap, "xxe") + "\">]>"));
    r.push_back(Envelope(id, Matches(Match("urn:uuid:undefined", "&nosuch;"))));
    // Nesting far past any depth a reader should follow.
    {
        std::string deep;
        for (int i = 0; i < 5000; ++i)
            deep += "<a>";
        r.push_back(Envelope(id, Matches(deep)));
    }
    // As large as a datagram gets (65,507 bytes), blanks mostly.
    {
        const std::string inner = Match("urn:uuid:big", Url(g_trap, "big"));
        const std::size_t bare = Envelope(id, Matches(inner)).size();
        r.push_back(Envelope(id, Matches(inner + std::string(65507 - bare, ' '))));
    }
    // Addresses that are not the sender's: never fetched.
    r.push_back(Envelope(id, Matches(Match("urn:uuid:trap1", Url(g_trap, "trap")) +
                                     Match("urn:uuid:trap2", "http://evil.example:5357/x") +
                                     Match("urn:uuid:trap3", "https://" + g_trap + ":5357/x") +
                                     Match("urn:uuid:trap4", "http://user@" + g_trap + ":5357/x") +
                                     Match("urn:uuid:trap5", "file:///etc/passwd"))));
    // Not an answer to our Probe.
    r.push_back(Envelope("urn:uuid:not-yours",
                         Matches(Match("urn:uuid:unsolicited", Url(g_address, "unsolicited")))));
    // Metadata that misbehaves, then the good one, and many.
    r.push_back(Envelope(
        id, Matches(Match("urn:uuid:endless", Url(g_address, "endless")) +
                    Match("urn:uuid:stall", Url(g_address, "stall")) +
                    Match("urn:uuid:chunked", Url(g_address, "chunked")) +
                    Match("urn:uuid:badname", Url(g_address, "badname")) +
                    Match("urn:uuid:doctype", Url(g_address, "doctype")) +
                    Match("urn:uuid:status", Url(g_address, "status")) +
                    Match("urn:uuid:split\r\nHost: x", Url(g_address, "split")) +
                    Match("urn:uuid:good", Url(g_trap, "good") + " " + Url(g_address, "good")))));
    for (int i = 0; i < kMany; i += 40) {
        std::string inner;
        for (int j = i; j < i + 40; ++j)
            inner += Match("urn:uuid:many-" + std::to_string(j),
                           Url(g_address, "many-" + std::to_string(j)));
        r.push_back(Envelope(id, Matches(inner)));
    }
    return r;
}

std::string Metadata(const std::string& computer)
{
    return "<?xml version=\"1.0\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:pub=\"http://schemas.microsoft.com/windows/pub/2005/07\"><soap:Body>"
           "<wsx:Metadata xmlns:wsx=\"x\"><pub:Computer>" +
           computer + "</pub:Computer></wsx:Metadata></soap:Body></soap:Envelope>";
}

struct Connection {
    int fd = -1;
    bool trap = false;
    std::string in;
    std::string out;
    bool answered = false;
    bool endless = false;
    std::size_t sentEndless = 0;
};

void Answer(Connection& c)
{
    const std::size_t line = c.in.find("\r\n");
    const std::string first = c.in.substr(0, line);
    const std::size_t a = first.find(' ');
    const std::size_t b = first.find(' ', a + 1);
    const std::string path = a == std::string::npos ? "" : first.substr(a + 1, b - a - 1);
    c.answered = true;
    if (path == "/stall")
        return;
    if (path == "/endless") {
        c.out = "HTTP/1.0 200 OK\r\nContent-Type: application/soap+xml\r\n\r\n<soap:Envelope>";
        c.endless = true;
        return;
    }
    std::string body;
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\n";
    if (path == "/chunked") {
        c.out = head + "Transfer-Encoding: chunked\r\n\r\nFFFFFFFF\r\n" + std::string(70000, 'x');
        return;
    }
    if (path == "/badname")
        body = Metadata("EVIL\x1b[31mRED/Workgroup:X");
    else if (path == "/doctype")
        body = "<!DOCTYPE x [<!ENTITY e SYSTEM \"" + Url(g_trap, "dtd") + "\">]>" + Metadata("&e;");
    else if (path == "/status")
        head = "HTTP/1.1 500 Oops\r\n", body = Metadata("STATUSNAME");
    else if (path == "/good")
        body = Metadata("HOSTILEGOOD/Workgroup:TEST");
    else if (path.rfind("/many-", 0) == 0)
        body = Metadata("MANY-" + path.substr(6) + "/Domain:example.org");
    else
        body = Metadata("UNEXPECTED-" + std::to_string(path.size()));
    c.out = head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

int Listen(const std::string& address, int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 64) != 0) {
        std::perror(("listen " + address).c_str());
        return -1;
    }
    return fd;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s IFACE ADDRESS TRAP_ADDRESS TRAP_LOG\n", argv[0]);
        return 2;
    }
    g_address = argv[2];
    g_trap = argv[3];
    const char* trapLog = argv[4];

    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    const int one = 1;
    setsockopt(udp, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(kPort);
    if (bind(udp, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
        std::perror("bind 3702");
        return 1;
    }
    ip_mreqn mreq{};
    inet_pton(AF_INET, "239.255.255.250", &mreq.imr_multiaddr);
    mreq.imr_ifindex = int(if_nametoindex(argv[1]));
    if (setsockopt(udp, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0) {
        std::perror("IP_ADD_MEMBERSHIP");
        return 1;
    }
    // Replies leave from ADDRESS:3702, as a device's do.
    const int reply = socket(AF_INET, SOCK_DGRAM, 0);
    setsockopt(reply, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    int big = 1 << 20;
    setsockopt(reply, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_port = htons(kPort);
    inet_pton(AF_INET, g_address.c_str(), &self.sin_addr);
    if (bind(reply, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0) {
        std::perror("bind reply");
        return 1;
    }
    const int http = Listen(g_address, kHttpPort);
    const int trap = Listen(g_trap, kHttpPort);
    if (http < 0 || trap < 0)
        return 1;
    std::printf("responding on %s, trap %s\n", g_address.c_str(), g_trap.c_str());
    std::fflush(stdout);

    std::map<int, Connection> conns;
    std::vector<char> buffer(70000);
    for (;;) {
        std::vector<pollfd> fds = {{udp, POLLIN, 0}, {http, POLLIN, 0}, {trap, POLLIN, 0}};
        for (auto& [fd, c] : conns)
            fds.push_back({fd, short(POLLIN | (c.out.empty() && !c.endless ? 0 : POLLOUT)), 0});
        if (poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR)
            return 1;
        if (fds[0].revents & POLLIN) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = recvfrom(udp, buffer.data(), buffer.size(), 0,
                                       reinterpret_cast<sockaddr*>(&from), &len);
            const std::string probe(buffer.data(), n > 0 ? std::size_t(n) : 0);
            if (probe.find("Probe</wsa:Action>") != std::string::npos) {
                const std::string id = Between(probe, "<wsa:MessageID>", "</wsa:MessageID>");
                for (const std::string& d : Replies(id))
                    sendto(reply, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
                // A flood of small junk after the replies.
                for (int i = 0; i < 3000; ++i)
                    sendto(reply, "<x/>", 4, 0, reinterpret_cast<sockaddr*>(&from), len);
            }
        }
        for (int listener : {http, trap}) {
            const pollfd& p = listener == http ? fds[1] : fds[2];
            if (!(p.revents & POLLIN))
                continue;
            const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
            if (fd < 0)
                continue;
            if (listener == trap) {
                if (FILE* log = std::fopen(trapLog, "a")) {
                    std::fputs("connection to the trap address\n", log);
                    std::fclose(log);
                }
            }
            conns[fd].fd = fd;
            conns[fd].trap = listener == trap;
        }
        for (std::size_t i = 3; i < fds.size(); ++i) {
            Connection& c = conns[fds[i].fd];
            bool close = false;
            if (fds[i].revents & POLLIN) {
                const ssize_t n = read(c.fd, buffer.data(), buffer.size());
                if (n <= 0)
                    close = true;
                else
                    c.in.append(buffer.data(), std::size_t(n));
                if (!c.answered && c.in.find("\r\n\r\n") != std::string::npos)
                    Answer(c);
            }
            if (!close && (fds[i].revents & POLLOUT)) {
                if (c.out.empty() && c.endless) {
                    c.out = std::string(16384, 'A');
                    c.sentEndless += c.out.size();
                    if (c.sentEndless > (64u << 20))
                        close = true;
                }
                const ssize_t n = write(c.fd, c.out.data(), c.out.size());
                if (n < 0 && errno != EAGAIN)
                    close = true;
                else if (n > 0)
                    c.out.erase(0, std::size_t(n));
                if (c.out.empty() && !c.endless && c.answered)
                    close = true;
            }
            if (close || (fds[i].revents & (POLLERR | POLLHUP))) {
                ::close(c.fd);
                conns.erase(fds[i].fd);
            }
        }
    }
}
