// SPDX-License-Identifier: GPL-3.0-or-later
// tcp_fault_proxy: a TCP relay that breaks its first connections in a set
// way, for tests of clients against a server that fails mid-conversation.
//
//   tcp_fault_proxy LISTEN_ADDR:PORT TARGET_ADDR:PORT MODE N FAULTY STATS_FILE
//
// Every accepted connection is relayed to the target. The first FAULTY
// connections get MODE once the server has sent N bytes towards the client:
//   pass   nothing happens (the relay only counts)
//   cut    both sides are reset (SO_LINGER 0) at once
//   stall  nothing more is relayed in either direction; both sockets stay
//          open until the client gives up
// Later connections pass. For each connection that ends, one line goes to
// STATS_FILE: "conn I up BYTES down BYTES fault yes|no". "ready" is printed
// on standard output once the listening socket is up. Runs until killed.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

enum class Mode { Pass, Cut, Stall };

struct Relay {
    int client = -1;
    int server = -1;
    int index = 0;
    bool faulty = false;
    bool faulted = false;  // the fault has been applied
    unsigned long long up = 0, down = 0;
};

bool ParseAddress(const char* text, sockaddr_in& out)
{
    const char* colon = std::strrchr(text, ':');
    if (!colon)
        return false;
    const std::string host(text, colon);
    out = {};
    out.sin_family = AF_INET;
    out.sin_port = htons((std::uint16_t)std::atoi(colon + 1));
    return inet_pton(AF_INET, host.c_str(), &out.sin_addr) == 1;
}

void Reset(int fd)
{
    const linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(fd);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr,
                     "usage: %s LISTEN_ADDR:PORT TARGET_ADDR:PORT pass|cut|stall N FAULTY "
                     "STATS_FILE\n",
                     argv[0]);
        return 2;
    }
    sockaddr_in listenAt{}, target{};
    if (!ParseAddress(argv[1], listenAt) || !ParseAddress(argv[2], target)) {
        std::fprintf(stderr, "bad address\n");
        return 2;
    }
    const std::string modeText = argv[3];
    const Mode mode = modeText == "cut"     ? Mode::Cut
                      : modeText == "stall" ? Mode::Stall
                                            : Mode::Pass;
    const unsigned long long after = std::strtoull(argv[4], nullptr, 10);
    const int faultyCount = std::atoi(argv[5]);
    FILE* stats = std::fopen(argv[6], "a");
    if (!stats) {
        std::perror(argv[6]);
        return 2;
    }

    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (listener < 0 || bind(listener, (sockaddr*)&listenAt, sizeof listenAt) != 0 ||
        listen(listener, 16) != 0) {
        std::perror("listen");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    std::vector<Relay> relays;
    int accepted = 0;
    std::vector<char> buffer(65536);
    for (;;) {
        std::vector<pollfd> fds{{listener, POLLIN, 0}};
        for (const Relay& r : relays) {
            // A stalled relay reads nothing; it only notices the client leave.
            const short events = r.faulted ? POLLRDHUP : POLLIN;
            fds.push_back({r.client, events, 0});
            fds.push_back({r.server, events, 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (fds[0].revents & POLLIN) {
            const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (server < 0 || connect(server, (sockaddr*)&target, sizeof target) != 0) {
                    close(client);
                    if (server >= 0)
                        close(server);
                } else {
                    Relay r;
                    r.client = client;
                    r.server = server;
                    r.index = ++accepted;
                    r.faulty = mode != Mode::Pass && accepted <= faultyCount;
                    relays.push_back(r);
                }
            }
        }
        // Only the relays that were polled; one accepted just now waits for
        // the next round.
        const std::size_t polled = (fds.size() - 1) / 2;
        std::vector<Relay> kept;
        for (std::size_t i = 0; i < relays.size(); ++i) {
            if (i >= polled) {
                kept.push_back(relays[i]);
                continue;
            }
            Relay r = relays[i];
            const pollfd& c = fds[1 + 2 * i];
            const pollfd& s = fds[2 + 2 * i];
            bool closed = false;
            auto move = [&](int from, int to, unsigned long long& count, bool towardsClient) {
                std::size_t want = buffer.size();
                if (towardsClient && r.faulty && count < after)
                    want = std::min<unsigned long long>(want, after - count);
                const ssize_t n = read(from, buffer.data(), want);
                if (n <= 0) {
                    closed = true;
                    return;
                }
                for (ssize_t done = 0; done < n;) {
                    const ssize_t w = write(to, buffer.data() + done, (std::size_t)(n - done));
                    if (w <= 0) {
                        closed = true;
                        return;
                    }
                    done += w;
                }
                count += (unsigned long long)n;
            };
            if (!r.faulted) {
                if (c.revents & (POLLIN | POLLHUP | POLLERR))
                    move(r.client, r.server, r.up, false);
                if (!closed && (s.revents & (POLLIN | POLLHUP | POLLERR)))
                    move(r.server, r.client, r.down, true);
                if (!closed && r.faulty && r.down >= after) {
                    r.faulted = true;
                    if (mode == Mode::Cut) {
                        Reset(r.client);
                        Reset(r.server);
                        std::fprintf(stats, "conn %d up %llu down %llu fault yes\n", r.index, r.up,
                                     r.down);
                        std::fflush(stats);
                        continue;
                    }
                }
            } else if (c.revents & (POLLRDHUP | POLLHUP | POLLERR)) {
                closed = true;  // a stalled client gave up
            }
            if (closed) {
                close(r.client);
                close(r.server);
                std::fprintf(stats, "conn %d up %llu down %llu fault %s\n", r.index, r.up, r.down,
                             r.faulted ? "yes" : "no");
                std::fflush(stats);
                continue;
            }
            kept.push_back(r);
        }
        relays.swap(kept);
    }
}
