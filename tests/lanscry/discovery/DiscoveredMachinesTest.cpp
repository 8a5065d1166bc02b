// SPDX-License-Identifier: GPL-3.0-or-later
// The model of the machines found: which names and addresses stand, how
// names merge, the caps, the order.
#include "discovery/DiscoveredMachines.h"
#include "testsupport/SameMachineCases.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DiscoveredMachines, NamesThatStand)
{
    const struct {
        std::string name;
        bool ok;
    } cases[] = {
        {"LANSCRYWSD", true},
        {"nas.local", true},
        {"host-1_a", true},
        {std::string(253, 'a'), true},
        {std::string(254, 'a'), false},
        {"", false},
        {"-lead", false},
        {".lead", false},
        {"two words", false},
        {"EVIL\x1b[31m", false},
        {"a/b", false},
        {"a\\b", false},
        {"caf\xc3\xa9", false},
        {std::string("nul\0x", 5), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAcceptableMachineName(c.name), c.ok) << c.name;
}

TEST(DiscoveredMachines, AddressesThatStand)
{
    const struct {
        const char* address;
        bool ok;
    } cases[] = {
        {"169.254.10.1", true}, {"fe80::1%vc", true},
        {"2001:db8::5", true},  {"::ffff:1.2.3.4", true},
        {"1.2.3", false},       {"example.org", false},
        {"fe80::1%", false},    {"fe80::1%bad name", false},
        {"1.2.3.4:80", false},  {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAcceptableAddress(c.address), c.ok) << c.address;
}

TEST(DiscoveredMachines, Keys)
{
    EXPECT_EQ(MachineKey("NAS"), "nas");
    EXPECT_EQ(MachineKey("nas.local"), "nas");
    EXPECT_EQ(MachineKey("NAS.LOCAL."), "nas");
    EXPECT_EQ(MachineKey("nas.example.org"), "nas.example.org");
    EXPECT_EQ(MachineKey(".local"), ".local");  // no name left: kept whole
}

// Two announcements are one machine exactly when their names are (the
// names discovery accepts: ASCII host names).
TEST(DiscoveredMachines, MergesExactlyTheSameMachine)
{
    for (const SameMachineCase& c : kSameMachineCases) {
        if (!IsAsciiHostName(c.a) || !IsAsciiHostName(c.b))
            continue;
        SCOPED_TRACE(std::string(c.a) + " / " + c.b + ": " + c.why);
        DiscoveredMachines m;
        ASSERT_TRUE(m.Add(c.a, "169.254.10.1", kSourceWsd, 100));
        EXPECT_TRUE(m.Add(c.b, "fe80::1%vc", kSourceMdns, 200));
        ASSERT_EQ(m.Items().size(), c.same ? 1u : 2u);
        EXPECT_EQ(m.Items()[0].name, c.a);  // as first announced
    }
}

TEST(DiscoveredMachines, MergesByNameAndRecordsHowAndWhen)
{
    DiscoveredMachines m;
    EXPECT_TRUE(m.Add("Server", "169.254.10.1", kSourceWsd, 100));
    EXPECT_FALSE(m.Add("SERVER", "169.254.10.1", kSourceWsd, 200));  // nothing new
    EXPECT_TRUE(m.Add("server.local", "fe80::1%vc", kSourceMdns, 300));
    EXPECT_TRUE(m.Add("other", "", kSourceMdns, 400));
    ASSERT_EQ(m.Items().size(), 2u);
    const DiscoveredMachine& s = m.Items()[0];
    EXPECT_EQ(s.name, "Server");  // as first announced
    EXPECT_EQ(s.sources, unsigned(kSourceWsd | kSourceMdns));
    EXPECT_EQ(s.addresses, (std::vector<std::string>{"169.254.10.1", "fe80::1%vc"}));
    EXPECT_EQ(s.lastSeenMs, 300);
    EXPECT_TRUE(m.Items()[1].addresses.empty());
    // Refused texts change nothing.
    EXPECT_FALSE(m.Add("bad name", "1.2.3.4", kSourceWsd, 500));
    EXPECT_FALSE(m.Add("Server", "not-an-address", kSourceWsd, 500));
    EXPECT_EQ(m.Items()[0].lastSeenMs, 300);
    EXPECT_EQ(DiscoverySourcesText(s.sources, ","), "WS-Discovery,mDNS");
    EXPECT_EQ(DiscoverySourcesText(kSourceMdns, ", "), "mDNS");
}

TEST(DiscoveredMachines, Caps)
{
    DiscoveredMachines m;
    for (int i = 0; i < 1200; ++i) {
        std::string name = "M";
        name += std::to_string(i);
        m.Add(name, "10.0.0.1", kSourceWsd, i);
    }
    ASSERT_EQ(m.Items().size(), DiscoveredMachines::kMaxMachines);
    EXPECT_EQ(m.Items().back().name, "M999");
    // Known machines still update when full.
    EXPECT_TRUE(m.Add("m5", "10.0.0.2", kSourceMdns, 5000));
    EXPECT_EQ(m.Items()[5].sources, unsigned(kSourceWsd | kSourceMdns));
    for (int i = 0; i < 20; ++i) {
        std::string address = "10.0.1.";
        address += std::to_string(i);
        m.Add("M0", address, kSourceWsd, 6000);
    }
    EXPECT_EQ(m.Items()[0].addresses.size(), DiscoveredMachines::kMaxAddresses);
}

TEST(DiscoveredMachines, SortedByFoldedName)
{
    DiscoveredMachines m;
    for (const char* n : {"zeta", "Alpha", "beta.local", "BETA2"})
        m.Add(n, "", kSourceMdns, 0);
    std::vector<std::string> names;
    for (const DiscoveredMachine& d : m.SortedByName())
        names.push_back(d.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta.local", "BETA2", "zeta"}));
}

}  // namespace
