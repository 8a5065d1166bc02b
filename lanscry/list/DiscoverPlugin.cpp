// SPDX-License-Identifier: GPL-3.0-or-later
// The discovery plugin of lanscry-list (ListPlugins.h): one round of the
// network machine finder on a Qt event loop of its own.

#include "DiscoverCommand.h"
#include "ListFormat.h"
#include "ListPlugins.h"

#include "discovery/DiscoveredMachines.h"
#include "discovery/NetworkMachineFinder.h"
#include "shares/Utf.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace {

constexpr int kExitFailure = 1;  // no source could look, or the output failed

// Looks for `seconds` on the event loop of `app`.
void RunRound(QCoreApplication& app, NetworkMachineFinder& finder, int seconds)
{
    QObject::connect(&finder, &MachineFinder::roundFinished, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    finder.StartRound(seconds * 1000);
    if (finder.RoundRunning())
        app.exec();
}

// Each machine shown by its name and listed at the name where it resolves,
// else at the first address it was found at.
void AddTargets(const DiscoveredMachines& machines, std::vector<ListTarget>& toList)
{
    for (const DiscoveredMachine& m : machines.SortedByName())
        toList.push_back({Utf8ToUtf16(m.name), Utf8ToUtf16(m.name),
                          m.addresses.empty() ? std::string() : m.addresses.front()});
}

// One line per machine: name, addresses, how it was found.
int PrintMachines(const DiscoveredMachines& machines)
{
    bool writeFailed = false;
    for (const DiscoveredMachine& m : machines.SortedByName()) {
        std::string addresses;
        for (const std::string& a : m.addresses)
            addresses += (addresses.empty() ? "" : ",") + a;
        const std::string line = EscapeUtf8(m.name) + '\t' + EscapeUtf8(addresses) + '\t' +
                                 DiscoverySourcesText(m.sources, ",") + '\n';
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size())
            writeFailed = true;
    }
    if (std::fflush(stdout) != 0 || writeFailed) {
        std::fprintf(stderr, "lanscry-list: cannot write the list: %s\n", std::strerror(errno));
        return kExitFailure;
    }
    return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int
lanscry_list_discover_round_v1(const DiscoverRound& round)
{
    int qtArgc = 1;
    char* qtArgv[] = {round.program, nullptr};
    QCoreApplication app(qtArgc, qtArgv);
    NetworkMachineFinder finder;
    RunRound(app, finder, round.seconds);
    if (!finder.WsdRan() && !finder.MdnsRan()) {
        std::fprintf(
            stderr, "lanscry-list: no discovery source could run: WS-Discovery: %s; mDNS: %s\n",
            finder.WsdReason().toUtf8().constData(), finder.MdnsReason().toUtf8().constData());
        return kExitFailure;
    }
    if (round.shares) {
        AddTargets(finder.Machines(), *round.toList);
        return kDiscoverListShares;
    }
    return PrintMachines(finder.Machines());
}

// The entry's type is the one lanscry-list calls it by.
static_assert(std::is_same_v<decltype(lanscry_list_discover_round_v1), DiscoverRoundEntry>);
