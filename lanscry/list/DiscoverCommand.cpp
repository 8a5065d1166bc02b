// SPDX-License-Identifier: GPL-3.0-or-later
#include "DiscoverCommand.h"

#include "ListFormat.h"
#include "ListPlugins.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

// Parses what follows --discover, then hands the search to a plugin loaded at run time. The
// arguments are read first, so help and usage errors are answered without loading the plugin. The
// settings travel to the plugin's entry in a DiscoverRound, and what the entry returns goes back
// to the caller unchanged, be it an exit status or kDiscoverListShares. The caller's `toList`
// pointer doubles as the switch that permits --shares.
constexpr int kExitFailure = 1;  // no source could look, or the output failed
constexpr int kMaxTimeout = 300;

const char kDiscoverUsage[] =
    "Usage: lanscry-list [LOGIN OPTIONS] [--level=1|2|auto] --discover [--shares]\n"
    "                    [--timeout SECONDS]\n"
    "Look for machines on the local link by WS-Discovery and through the Avahi daemon\n"
    "(_smb._tcp) until no more answers can come, for SECONDS at most (1 to 300, default\n"
    "3), then print one line per machine with three tab-separated fields: name,\n"
    "addresses (comma-separated), how it was found\n"
    "(WS-Discovery, mDNS, comma-separated). Machines are ordered by name.\n"
    "With --shares, list the shares of every machine found instead, as lanscry-list\n"
    "MACHINE... does (the machine's name first on each line), each at its name where the\n"
    "name resolves, else at the address it was found at; the exit status is then\n"
    "lanscry-list's (lanscry-list --help), and 0 when no machine was found.\n"
    "Exit status: 0 when a source could look (even if it found nothing), 1 when none could\n"
    "(no multicast route and no Avahi daemon; the reason goes to standard error), 2 for a\n"
    "usage error.\n";

// What the arguments after --discover ask for.
struct DiscoverRequest {
    int seconds = 3;
    bool shares = false;
};

// Reads argv[first + 1..argc) into `request`; --shares only when
// `sharesAllowed`. An exit status when they are answered (--help) or wrong.
std::optional<int> ReadDiscoverArguments(int argc, char** argv, int first, bool sharesAllowed,
                                         DiscoverRequest& request)
{
    // The first argument that is answered or wrong ends the reading, so `--timeout 0 --help`
    // reports the timeout and does not reach the help.
    for (int i = first + 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            std::fputs(kDiscoverUsage, stdout);
            return std::fflush(stdout) == 0 ? 0 : kExitFailure;
        }
        // Without a list to fill, --shares falls through to the error for unexpected arguments.
        if (std::strcmp(arg, "--shares") == 0 && sharesAllowed) {
            request.shares = true;
            continue;
        }
        // A --timeout that comes last has no value to read, so it too ends in that error.
        if (std::strcmp(arg, "--timeout") == 0 && i + 1 < argc) {
            char* end = nullptr;
            // strtol reports overflow through errno and does not clear it on success, so an old
            // value would look like a failure. An empty or non-numeric value leaves `end` at its
            // start, and 5s leaves it at the s; both are refused.
            errno = 0;
            const long value = std::strtol(argv[++i], &end, 10);
            if (errno != 0 || end == argv[i] || *end != '\0' || value < 1 || value > kMaxTimeout) {
                std::fprintf(stderr, "lanscry-list: --timeout takes whole seconds, 1 to %d\n%s",
                             kMaxTimeout, kDiscoverUsage);
                return kExitUsage;
            }
            request.seconds = int(value);
            continue;
        }
        std::fprintf(stderr, "lanscry-list: unexpected '%s' after --discover\n%s",
                     EscapeUtf8(arg).c_str(), kDiscoverUsage);
        return kExitUsage;
    }
    return std::nullopt;
}

}  // namespace

int RunDiscover(int argc, char** argv, int first, std::vector<ListTarget>* toList)
{
    DiscoverRequest request;
    if (const std::optional<int> answered =
            ReadDiscoverArguments(argc, argv, first, toList != nullptr, request))
        return *answered;

    // The round runs in the discovery plugin, so that only --discover
    // loads Qt and the D-Bus client.
    std::string error;
    DiscoverRoundEntry* const runRound =
        LoadListPlugin<DiscoverRoundEntry>(kDiscoverPlugin, kDiscoverEntry, error);
    if (!runRound) {
        std::fprintf(stderr, "lanscry-list: --discover cannot run: %s\n", error.c_str());
        return kExitFailure;
    }
    DiscoverRound round;
    round.seconds = request.seconds;
    round.shares = request.shares;
    round.program = argv[0];
    // May be null, but then `shares` is false, because ReadDiscoverArguments accepts --shares only
    // with a list; the plugin relies on this when it dereferences the pointer.
    round.toList = toList;
    return runRound(round);
}
