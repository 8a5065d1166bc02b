// SPDX-License-Identifier: GPL-3.0-or-later
// What a WS-Discovery round makes of the replies it gets: which XAddr a Get
// goes to, the turns among senders, and the room that Gets past their
// patience make for the ones waiting.
#include "discovery/WsdRound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr char kProbeId[] = "urn:uuid:ours";

// A ProbeMatches that answers `relatesTo`, one match per endpoint with the
// XAddrs given (blank-separated).
std::string Reply(const std::vector<std::pair<std::string, std::string>>& matches,
                  const std::string& relatesTo = kProbeId)
{
    std::string body;
    for (const auto& [endpoint, xaddrs] : matches)
        body += "<d:ProbeMatch><a:EndpointReference><a:Address>" + endpoint +
                "</a:Address></a:EndpointReference><d:XAddrs>" + xaddrs +
                "</d:XAddrs></d:ProbeMatch>";
    return "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:a=\"a\" "
           "xmlns:d=\"d\"><s:Header><a:RelatesTo>" +
           relatesTo + "</a:RelatesTo></s:Header><s:Body><d:ProbeMatches>" + body +
           "</d:ProbeMatches></s:Body></s:Envelope>";
}

WsdRound NewRound()
{
    static int ids = 0;
    return WsdRound(
        kProbeId, [] { return "urn:uuid:id-" + std::to_string(++ids); }, 3000);
}

// The Gets started by one Schedule(), as "SENDER PORT".
std::vector<std::string> Started(WsdRound& round)
{
    std::vector<std::string> out;
    for (const WsdRound::Step& s : round.Schedule())
        if (s.kind == WsdRound::Step::kStart)
            out.push_back(round.Sender(s.fetch) + ' ' + std::to_string(round.Port(s.fetch)));
    return out;
}

TEST(WsdRound, GetsGoOnlyToTheSendersOwnAddress)
{
    const struct {
        const char* what;
        std::string sender;
        std::string xaddrs;
        std::vector<std::string> started;
    } cases[] = {
        {"its own address", "10.0.0.1", "http://10.0.0.1:5357/x", {"10.0.0.1 5357"}},
        {"another address", "10.0.0.1", "http://10.0.0.2:5357/x", {}},
        {"the first XAddr on its address",
         "10.0.0.1",
         "http://10.0.0.2:1/x http://10.0.0.1:2/y http://10.0.0.1:3/z",
         {"10.0.0.1 2"}},
        {"a link-local sender, its zone kept",
         "fe80::1%eth0",
         "http://[fe80::1]:5357/x",
         {"fe80::1%eth0 5357"}},
        {"the same address written another way",
         "fe80::1%eth0",
         "http://[fe80:0:0::0001]:5357/x",
         {"fe80::1%eth0 5357"}},
        {"the IPv4 address as an IPv6 one", "10.0.0.1", "http://[::ffff:10.0.0.1]:5357/x", {}},
        {"a name, not an address", "10.0.0.1", "http://host:5357/x", {}},
    };
    for (const auto& c : cases) {
        WsdRound round = NewRound();
        EXPECT_TRUE(round.Datagram(Reply({{"urn:uuid:e", c.xaddrs}}), c.sender).empty()) << c.what;
        EXPECT_EQ(Started(round), c.started) << c.what;
    }
}

TEST(WsdRound, RepliesToOthersAndRepeatsAreNotFetched)
{
    WsdRound round = NewRound();
    round.Datagram(Reply({{"urn:uuid:e", "http://10.0.0.1:1/x"}}, "urn:uuid:theirs"), "10.0.0.1");
    EXPECT_TRUE(Started(round).empty()) << "a reply to someone else's probe";
    round.Datagram(Reply({{"urn:uuid:e", "http://10.0.0.1:1/x"}}), "10.0.0.1");
    round.Datagram(Reply({{"urn:uuid:e", "http://10.0.0.1:2/x"}}), "10.0.0.1");
    EXPECT_EQ(Started(round), std::vector<std::string>{"10.0.0.1 1"}) << "one Get an endpoint";
    // A match without XAddrs is resolved once; the reply to the Resolve counts.
    const std::vector<std::string> resolves =
        round.Datagram(Reply({{"urn:uuid:r", ""}}), "10.0.0.5");
    ASSERT_EQ(resolves.size(), 1u);
    EXPECT_TRUE(round.Datagram(Reply({{"urn:uuid:r", ""}}), "10.0.0.5").empty());
    const std::size_t id = resolves[0].find("urn:uuid:id-");
    ASSERT_NE(id, std::string::npos);
    const std::string resolveId = resolves[0].substr(id, resolves[0].find('<', id) - id);
    round.Datagram(Reply({{"urn:uuid:r", "http://10.0.0.5:7/x"}}, resolveId), "10.0.0.5");
    EXPECT_EQ(Started(round), std::vector<std::string>{"10.0.0.5 7"});
}

// 40 endpoints on one address, then one on another: the other's Get is the
// second to start, not the 41st.
TEST(WsdRound, SendersTakeTurns)
{
    WsdRound round = NewRound();
    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 40; ++i)
        many.push_back(
            {"urn:uuid:m" + std::to_string(i), "http://10.0.0.1:1/" + std::to_string(i)});
    round.Datagram(Reply(many), "10.0.0.1");
    round.Datagram(Reply({{"urn:uuid:good", "http://10.0.0.9:9/x"}}), "10.0.0.9");
    const std::vector<std::string> started = Started(round);
    ASSERT_EQ(started.size(), std::size_t(WsdRound::kMaxParallel));
    EXPECT_EQ(started[0], "10.0.0.1 1");
    EXPECT_EQ(started[1], "10.0.0.9 9");
}

// Gets that never answer: each one past its patience frees a place among
// kMaxParallel, and at kMaxOpen the oldest one past it is ended, so a good
// endpoint found after 20 stalling ones on its own address (and 90 on three
// others) still gets its Get, though it comes far past the 64th in turn.
TEST(WsdRound, StalledGetsMakeRoom)
{
    WsdRound round = NewRound();
    auto stalling = [](const std::string& address, int n) {
        std::vector<std::pair<std::string, std::string>> matches;
        for (int i = 0; i < n; ++i)
            matches.push_back(
                {"urn:uuid:" + address + '-' + std::to_string(i), "http://" + address + ":1/x"});
        return matches;
    };
    std::vector<std::pair<std::string, std::string>> own = stalling("10.0.0.9", 20);
    own.push_back({"urn:uuid:good", "http://10.0.0.9:9/x"});
    round.Datagram(Reply(own), "10.0.0.9");
    for (const char* other : {"10.0.0.1", "10.0.0.2", "10.0.0.3"})
        round.Datagram(Reply(stalling(other, 30)), other);
    bool goodStarted = false;
    int started = 0;
    int ended = 0;
    std::vector<int> open;
    for (int wake = 0; wake < 200 && !goodStarted; ++wake) {
        for (const WsdRound::Step& s : round.Schedule()) {
            if (s.kind == WsdRound::Step::kEnd) {
                ++ended;
                std::erase(open, s.fetch);
                continue;
            }
            ++started;
            goodStarted = goodStarted || round.Port(s.fetch) == 9;
            open.push_back(s.fetch);
        }
        EXPECT_LE(round.Patient(), WsdRound::kMaxParallel);
        EXPECT_LE(round.Open(), WsdRound::kMaxOpen);
        for (const int f : open)
            round.Impatient(f);  // none of them answers in time
    }
    EXPECT_TRUE(goodStarted) << started << " Gets started, " << ended << " ended for room";
    EXPECT_GT(started, WsdRound::kMaxOpen);
    EXPECT_EQ(ended, started - WsdRound::kMaxOpen);
    EXPECT_EQ(round.EndsAt(), 3000) << "the open Gets keep the round to its deadline";
}

}  // namespace
