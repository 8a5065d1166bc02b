// SPDX-License-Identifier: GPL-3.0-or-later
// When a side of a discovery round ends: the events of a round in the order
// they come, and the time (WS-Discovery) or the event (mDNS) at which the
// side has nothing more to wait for.
#include "discovery/RoundEnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

// Runs `script` ("WHAT@MS ...": P a Probe, R a Resolve, G+ a Get taken, G-
// a Get ended) against a side of `timeoutMs`, as WsdProber does: whatever
// comes after the side is over is not seen. Returns when it ended: when
// the time it named came, or at once when an event made it over.
std::int64_t WsdEnd(int timeoutMs, const std::string& script)
{
    WsdRoundEnd end(timeoutMs);
    std::istringstream in(script);
    std::string word;
    std::int64_t now = 0;
    while (in >> word) {
        const std::size_t at = word.find('@');
        const std::string what = word.substr(0, at);
        const std::int64_t ms = std::stoll(word.substr(at + 1));
        if (end.Over(ms))
            return std::max(now, end.EndsAt());
        now = ms;
        if (what == "P" || what == "R")
            end.Sent(ms, what == "P");
        else if (what == "G+")
            end.GetTaken();
        else if (what == "G-")
            end.GetEnded();
        else
            ADD_FAILURE() << "unknown event " << word;
    }
    return std::max(now, end.EndsAt());
}

TEST(RoundEnd, WsdSideEndsWhenNoMoreAnswersCanCome)
{
    const struct {
        const char* what;
        int timeoutMs;
        const char* script;
        std::int64_t endsAt;
    } cases[] = {
        {"both Probes, nothing answers: the window after the second", 3000, "P@0 P@100", 800},
        {"the second Probe late: its window", 3000, "P@0 P@250", 950},
        {"one Probe only: the other still to go holds the round", 3000, "P@0", 3000},
        {"a Get that ends inside the window", 3000, "P@0 P@100 G+@150 G-@400", 800},
        {"a Get that ends after the window", 3000, "P@0 P@100 G+@150 G-@1500", 1500},
        {"a Get that never ends: the deadline", 3000, "P@0 P@100 G+@150", 3000},
        {"two Gets: the later end", 3000, "P@0 P@100 G+@150 G+@160 G-@300 G-@1200", 1200},
        {"two Gets, one ended: the deadline", 3000, "P@0 P@100 G+@150 G+@160 G-@300", 3000},
        {"a Get taken before the second Probe", 3000, "P@0 G+@50 P@100 G-@900", 900},
        {"a Resolve opens a window of its own", 3000, "P@0 P@100 R@600", 1300},
        {"a Resolve inside the Probe's window changes nothing", 3000, "P@0 P@100 R@50", 800},
        {"an answer after the window is not waited for", 3000, "P@0 P@100 G+@900 G-@2000", 800},
        {"a Get within the window, another after its end", 3000, "P@0 P@100 G+@700 G-@1000 G+@1100",
         1000},
        {"the deadline before the window", 500, "P@0 P@100", 500},
        {"the deadline before the second Probe", 50, "P@0 P@100", 50},
        {"the deadline cuts a Get", 1000, "P@0 P@100 G+@200 G-@1800", 1000},
        {"an end too many does not free a Get still open", 3000,
         "P@0 P@100 G+@150 G-@200 G-@210 G+@300", 3000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WsdEnd(c.timeoutMs, c.script), c.endsAt) << c.what << ": " << c.script;
}

// Runs `script` ("A" all for now, "R+" a resolve taken, "R-" one answered)
// and returns the index of the event after which the side is over, -1 if
// it never is.
int MdnsEnd(const std::string& script)
{
    MdnsRoundEnd end;
    std::istringstream in(script);
    std::string word;
    for (int i = 0; in >> word; ++i) {
        if (word == "A")
            end.AllForNow();
        else if (word == "R+")
            end.ResolveTaken();
        else if (word == "R-")
            end.ResolveEnded();
        else
            ADD_FAILURE() << "unknown event " << word;
        if (end.Over())
            return i;
    }
    return -1;
}

TEST(RoundEnd, MdnsSideEndsWhenAllForNowAndResolvesAreIn)
{
    const struct {
        const char* what;
        const char* script;
        int overAfter;
    } cases[] = {
        {"nothing said: never", "", -1},
        {"all for now with nothing found", "A", 0},
        {"resolves answered, then all for now", "R+ R- R+ R- A", 4},
        {"all for now while a resolve waits", "R+ A R-", 2},
        {"all for now while two wait", "R+ R+ A R- R-", 4},
        {"a resolve answered, another still out", "R+ R+ R- A", -1},
        {"resolves answered, all for now not yet said", "R+ R-", -1},
        {"an answer too many does not free a resolve still out", "R- R+ A", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MdnsEnd(c.script), c.overAfter) << c.what << ": " << c.script;
}

}  // namespace
