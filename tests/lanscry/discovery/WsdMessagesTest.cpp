// SPDX-License-Identifier: GPL-3.0-or-later
// The WS-Discovery messages we send and the readers of what peers send:
// replies as wsdd and Windows write them, and what a hostile peer may try.
#include "discovery/WsdMessages.h"
#include "discovery/HttpResponse.h"
#include "discovery/TolerantXml.h"
#include "discovery/WsdXAddr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A ProbeMatches as wsdd 0.7 sends it (no XAddrs: it wants a Resolve).
const char kWsddProbeMatches[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
    "xmlns:wsd=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
    "xmlns:wsdp=\"http://schemas.xmlsoap.org/ws/2006/02/devprof\" "
    "xmlns:pub=\"http://schemas.microsoft.com/windows/pub/2005/07\"><soap:Header>"
    "<wsa:To>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</wsa:To>"
    "<wsa:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches</wsa:Action>"
    "<wsa:MessageID>urn:uuid:0f1e</wsa:MessageID><wsa:RelatesTo>urn:uuid:ours</wsa:RelatesTo>"
    "<wsd:AppSequence InstanceId=\"17\" SequenceId=\"urn:uuid:5\" MessageNumber=\"1\" />"
    "</soap:Header><soap:Body><wsd:ProbeMatches><wsd:ProbeMatch><wsa:EndpointReference>"
    "<wsa:Address>urn:uuid:8c3a</wsa:Address></wsa:EndpointReference>"
    "<wsd:Types>wsdp:Device pub:Computer</wsd:Types><wsd:MetadataVersion>1"
    "</wsd:MetadataVersion></wsd:ProbeMatch></wsd:ProbeMatches></soap:Body></soap:Envelope>";

// A ResolveMatches with other prefixes, a comment, CDATA and references.
const char kResolveMatches[] =
    "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:a='a' xmlns:d='d'>"
    "<s:Header><a:RelatesTo>urn:uuid:ours</a:RelatesTo></s:Header><s:Body>"
    "<d:ResolveMatches><!-- one --><d:ResolveMatch><a:EndpointReference><a:Address>"
    "urn:uuid:&#x38;c3a</a:Address></a:EndpointReference><d:XAddrs><![CDATA[http://10.0.0.5:5357/"
    "x]]>"
    "\n  http://[fe80::5]:5357/x&amp;y</d:XAddrs></d:ResolveMatch></d:ResolveMatches>"
    "</s:Body></s:Envelope>";

// The GetResponse body wsdd serves (abridged to the parts read).
const char kWsddMetadata[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:wsx=\"http://schemas.xmlsoap.org/ws/2004/09/mex\" "
    "xmlns:wsdp=\"http://schemas.xmlsoap.org/ws/2006/02/devprof\" "
    "xmlns:pub=\"http://schemas.microsoft.com/windows/pub/2005/07\"><soap:Header/>"
    "<soap:Body><wsx:Metadata><wsx:MetadataSection "
    "Dialect=\"http://schemas.xmlsoap.org/ws/2006/02/devprof/ThisDevice\"><wsdp:ThisDevice>"
    "<wsdp:FriendlyName>WSD Device LANSCRYWSD</wsdp:FriendlyName></wsdp:ThisDevice>"
    "</wsx:MetadataSection><wsx:MetadataSection Dialect=\"x/Relationship\">"
    "<wsdp:Relationship Type=\"x/host\"><wsdp:Host><wsa:EndpointReference "
    "xmlns:wsa=\"a\"><wsa:Address>urn:uuid:8c3a</wsa:Address></wsa:EndpointReference>"
    "<wsdp:Types>pub:Computer</wsdp:Types>"
    "<pub:Computer>LANSCRYWSD/Workgroup:LANSCRYGROUP</pub:Computer></wsdp:Host>"
    "</wsdp:Relationship></wsx:MetadataSection></wsx:Metadata></soap:Body></soap:Envelope>";

// Opens `depth` elements and then closes as many, so they sit one inside another instead of side
// by side. The callers wrap the result in Envelope and Body, which add two levels: Nested(30)
// makes a document 32 levels deep, Nested(31) one of 33. A depth of 0 gives an empty string.
std::string Nested(int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += "<e>";
    for (int i = 0; i < depth; ++i)
        s += "</e>";
    return s;
}

TEST(WsdMessages, ReadsWsddAndOtherReplies)
{
    // This reply has no XAddrs element, yet it must still yield its match: the endpoint is what a
    // later Resolve asks about. A missing list reads as an empty one, not as a failure.
    const std::optional<WsdReply> probe = ParseWsdReply(kWsddProbeMatches);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->relatesTo, "urn:uuid:ours");
    ASSERT_EQ(probe->matches.size(), 1u);
    EXPECT_EQ(probe->matches[0].endpoint, "urn:uuid:8c3a");
    // Types comes back as the raw text of the element, prefixes included. The prefixes are not
    // turned into namespaces, so code that compares this value sees whatever prefix the peer
    // chose.
    EXPECT_EQ(probe->matches[0].types, "wsdp:Device pub:Computer");
    EXPECT_TRUE(probe->matches[0].xaddrs.empty());

    // The prefixes and namespace URIs here differ from those in the wsdd reply ('a' and 'd' are
    // not the real URIs), so the reader has to go by the element names behind the prefix.
    const std::optional<WsdReply> resolve = ParseWsdReply(kResolveMatches);
    ASSERT_TRUE(resolve);
    ASSERT_EQ(resolve->matches.size(), 1u);
    // The address is written with the reference &#x38;, which is the character 8, so "&#x38;c3a"
    // must read as "8c3a", equal to the endpoint in the wsdd reply.
    EXPECT_EQ(resolve->matches[0].endpoint, "urn:uuid:8c3a");
    // The CDATA part and the plain text after it form one text, which is then split at white
    // space. The line break and two blanks separate the two URLs, and &amp; is already decoded to
    // & in the second.
    EXPECT_EQ(resolve->matches[0].xaddrs,
              (std::vector<std::string>{"http://10.0.0.5:5357/x", "http://[fe80::5]:5357/x&y"}));

    // The name comes from the Computer text, "LANSCRYWSD/Workgroup:LANSCRYGROUP", cut at the slash
    // and the colon. The FriendlyName in the same document, "WSD Device LANSCRYWSD", must not end
    // up as the name.
    const std::optional<WsdComputer> c = ParseWsdMetadata(kWsddMetadata);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name, "LANSCRYWSD");
    EXPECT_EQ(c->workgroup, "LANSCRYGROUP");
}

TEST(WsdMessages, RefusesWhatBreaksTheRules)
{
    const std::string body = "<s:Body><d:ProbeMatches><d:ProbeMatch><a:EndpointReference>"
                             "<a:Address>urn:x</a:Address></a:EndpointReference>"
                             "</d:ProbeMatch></d:ProbeMatches></s:Body>";
    // No xmlns declares the prefixes s, d and a, and the reader has to accept that. This shows
    // that a missing declaration is not what gets the cases below refused.
    const std::string good = "<s:Envelope>" + body + "</s:Envelope>";
    // Must hold before the table means anything: many rows are this text with one change, so if it
    // were refused itself, those rows would pass for the wrong reason.
    ASSERT_TRUE(ParseWsdReply(good));
    // The DOCTYPE row declares no entity at all and is still refused, so the declaration alone is
    // enough. The truncation row drops the last three characters, leaving the final tag as
    // "</s:Envelo". The binary row gives its length, 7, because it starts with a zero byte, at
    // which a plain C string would end.
    const struct {
        const char* what;
        std::string input;
    } cases[] = {
        {"a DOCTYPE", "<!DOCTYPE s:Envelope>" + good},
        {"an internal entity",
         "<!DOCTYPE x [<!ENTITY e \"urn:x\">]><s:Envelope>" + body + "</s:Envelope>"},
        {"an undefined entity", "<s:Envelope><s:Body>&e;</s:Body></s:Envelope>"},
        {"a declaration inside", "<s:Envelope><!ENTITY e \"x\">" + body + "</s:Envelope>"},
        {"a bad character reference", "<s:Envelope><s:Body>&#0;</s:Body></s:Envelope>"},
        {"a surrogate reference", "<s:Envelope><s:Body>&#xD800;</s:Body></s:Envelope>"},
        {"33 levels", "<s:Envelope><s:Body>" + Nested(31) + "</s:Body></s:Envelope>"},
        {"4097 elements", "<s:Envelope><s:Body>" +
                              [] {
                                  // Builds 4095 empty siblings, which with Envelope and Body make
                                  // 4097 elements. They are only three levels deep, and at four
                                  // characters each they take 16380 bytes, so neither the depth
                                  // limit nor the size limit can be what refuses them.
                                  std::string s;
                                  for (int i = 0; i < 4095; ++i)
                                      s += "<e/>";
                                  return s;
                              }() +
                              "</s:Body></s:Envelope>"},
        {"more than 64 KiB", "<s:Envelope>" + body + std::string(65536, ' ') + "</s:Envelope>"},
        {"mismatched tags", "<s:Envelope>" + body + "</s:Envelopes>"},
        {"truncation", good.substr(0, good.size() - 3)},
        {"a second root", good + "<x/>"},
        {"'<' in an attribute", "<s:Envelope a=\"<\">" + body + "</s:Envelope>"},
        {"another root", "<Other>" + body + "</Other>"},
        {"no body", "<s:Envelope><s:Header/></s:Envelope>"},
        {"binary junk", std::string("\x00\xff\x01junk", 7)},
        {"nothing", ""},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(ParseWsdReply(c.input)) << c.what;
    // The limits themselves still pass.
    EXPECT_TRUE(ParseTolerantXml("<s:Envelope><s:Body>" + Nested(30) + "</s:Body></s:Envelope>"));
    // 65532 blanks and the four characters of "<a/>" make exactly 65536 bytes, so the size limit
    // is inclusive. The XML reader is called directly because ParseWsdReply refuses a root other
    // than Envelope. White space before the root is accepted.
    EXPECT_TRUE(ParseTolerantXml(std::string(65536 - 4, ' ') + "<a/>"));
}

TEST(WsdMessages, LeavesOutMatchesWithoutAUsableEndpoint)
{
    // Each reply holds two matches: one with the given address and an empty ProbeMatch with no
    // endpoint. The second must be dropped every time, so a usable address gives a count of 1, not
    // 2.
    auto reply = [](const std::string& address) {
        return ParseWsdReply("<s:Envelope><s:Body><d:ProbeMatches><d:ProbeMatch>"
                             "<a:EndpointReference><a:Address>" +
                             address +
                             "</a:Address></a:EndpointReference></d:ProbeMatch>"
                             "<d:ProbeMatch/></d:ProbeMatches></s:Body></s:Envelope>");
    };
    // Blanks around the address are tolerated, whereas a blank inside it, as in "a b" below, makes
    // it unusable.
    EXPECT_EQ(reply(" urn:uuid:1 ")->matches.size(), 1u);
    // A bad address costs only its own match. The reply itself still parses, which the arrow below
    // relies on, and its list is just empty. The second address carries a line break that would
    // start a new header line if it were copied into a request.
    for (const std::string& bad :
         {std::string(""), std::string("urn:uuid:1\r\nHost: x"), std::string("a b"),
          std::string(257, 'u'), std::string("urn:\x01")})
        EXPECT_TRUE(reply(bad)->matches.empty()) << bad;
}

TEST(WsdMessages, ComputerTexts)
{
    // The text is NAME, NAME/Workgroup:X or NAME/Domain:X. At most one of workgroup and domain is
    // filled, and the keyword is matched without regard to case. An unknown keyword such as Realm
    // refuses the whole text instead of keeping the name. White space at the ends is trimmed, but
    // a blank or an escape character within the name refuses it.
    const struct {
        const char* text;
        bool ok;
        const char* name;
        const char* workgroup;
        const char* domain;
    } cases[] = {
        {"NAME/Workgroup:GROUP", true, "NAME", "GROUP", ""},
        {" host/Domain:corp.example \n", true, "host", "", "corp.example"},
        {"BARE", true, "BARE", "", ""},
        {"NAME/workgroup:lower", true, "NAME", "lower", ""},
        {"NAME/Realm:X", false, "", "", ""},
        {"TWO WORDS/Workgroup:G", false, "", "", ""},
        {"EVIL\x1b[31m/Workgroup:G", false, "", "", ""},
        {"/Workgroup:G", false, "", "", ""},
        {"", false, "", "", ""},
    };
    for (const auto& c : cases) {
        const std::optional<WsdComputer> computer = ParseWsdComputerText(c.text);
        // Stops at the first row whose outcome is wrong. Rows with ok false have empty strings in
        // the other columns, which are not compared.
        ASSERT_EQ(bool(computer), c.ok) << c.text;
        if (computer) {
            EXPECT_EQ(computer->name, c.name);
            EXPECT_EQ(computer->workgroup, c.workgroup);
            EXPECT_EQ(computer->domain, c.domain);
        }
    }
    // The entity names an outside resource. The text must be refused, not read with the entity
    // fetched or left empty.
    EXPECT_FALSE(ParseWsdMetadata("<!DOCTYPE x [<!ENTITY e SYSTEM \"http://x/\">]>"
                                  "<s:Envelope><s:Body><p:Computer>&e;</p:Computer></s:Body>"
                                  "</s:Envelope>"));
    // Well-formed metadata without a Computer element gives no result, not a computer with an
    // empty name.
    EXPECT_FALSE(ParseWsdMetadata("<s:Envelope><s:Body/></s:Envelope>"));
}

TEST(WsdMessages, XAddrs)
{
    // Without a port the result is 80 and without a path "/", but a colon with no digits after it
    // is refused. Ports 0 and 65536 fall just outside the valid range. The host must be a literal
    // address, so no name needs looking up; an IPv6 one needs brackets, which are stripped from
    // the result, and may carry no zone. The query stays part of the path.
    const struct {
        const char* url;
        bool ok;
        const char* host;
        int port;
        const char* path;
    } cases[] = {
        {"http://169.254.10.1:5357/8c3a", true, "169.254.10.1", 5357, "/8c3a"},
        {"HTTP://10.0.0.5", true, "10.0.0.5", 80, "/"},
        {"http://[fe80::5]:5357/x?y", true, "fe80::5", 5357, "/x?y"},
        {"http://[2001:db8::1]/", true, "2001:db8::1", 80, "/"},
        {"https://10.0.0.5/", false, "", 0, ""},
        {"http://evil.example:5357/", false, "", 0, ""},
        {"http://user@10.0.0.5/", false, "", 0, ""},
        {"http://10.0.0.5:0/", false, "", 0, ""},
        {"http://10.0.0.5:65536/", false, "", 0, ""},
        {"http://10.0.0.5:/", false, "", 0, ""},
        {"http://10.0.0.5:80x/", false, "", 0, ""},
        {"http://10.0.0.5/a b", false, "", 0, ""},
        {"http://10.0.0.5/a\r\nHost: x", false, "", 0, ""},
        {"http://[fe80::5%eth0]/", false, "", 0, ""},
        {"http://[fe80::5/", false, "", 0, ""},
        {"http://fe80::5/", false, "", 0, ""},
        {"file:///etc/passwd", false, "", 0, ""},
    };
    for (const auto& c : cases) {
        const std::optional<WsdXAddr> x = ParseWsdXAddr(c.url);
        ASSERT_EQ(bool(x), c.ok) << c.url;
        if (x) {
            EXPECT_EQ(x->host, c.host);
            EXPECT_EQ(x->port, c.port);
            EXPECT_EQ(x->path, c.path);
        }
    }
}

// The XML messages are checked by parsing them again, so the expected values are the unescaped
// texts, and Find takes element names without their prefixes, starting below the root.
TEST(WsdMessages, WhatWeSend)
{
    // wsdd answers only a Probe whose Types is exactly "wsdp:Device".
    const std::optional<XmlElement> probe = ParseTolerantXml(BuildWsdProbe("urn:uuid:1"));
    ASSERT_TRUE(probe);
    // Makes sure the element is there before the next line reads its text.
    ASSERT_TRUE(probe->Find({"Body", "Probe", "Types"}));
    EXPECT_EQ(probe->Find({"Body", "Probe", "Types"})->text, "wsdp:Device");
    EXPECT_EQ(probe->Find({"Header", "MessageID"})->text, "urn:uuid:1");

    // The endpoint is text that a peer supplied. Written unescaped, "urn:<&>" would break the
    // message, so getting the same text back shows that it was escaped exactly once.
    const std::optional<XmlElement> resolve =
        ParseTolerantXml(BuildWsdResolve("urn:uuid:2", "urn:<&>"));
    ASSERT_TRUE(resolve);
    EXPECT_EQ(resolve->Find({"Body", "Resolve", "EndpointReference", "Address"})->text, "urn:<&>");

    const std::optional<XmlElement> get = ParseTolerantXml(BuildWsdGet("urn:uuid:3", "urn:\"x'"));
    ASSERT_TRUE(get);
    EXPECT_EQ(get->Find({"Header", "To"})->text, "urn:\"x'");
    EXPECT_EQ(get->Find({"Header", "Action"})->text,
              "http://schemas.xmlsoap.org/ws/2004/09/transfer/Get");

    // The host is kept without brackets, as ParseWsdXAddr returns it. The Host header has to put
    // them back for IPv6, or the port could not be told from the address.
    WsdXAddr x;
    x.host = "fe80::5";
    x.ipv6 = true;
    x.port = 5357;
    x.path = "/8c3a";
    // Compared byte for byte, so the order of the headers counts too. Content-Length is the size
    // of "BODY", 4, and an empty line separates the headers from it.
    const std::string post = BuildHttpPost(x, "BODY");
    EXPECT_EQ(post, "POST /8c3a HTTP/1.1\r\nHost: [fe80::5]:5357\r\n"
                    "Content-Type: application/soap+xml\r\nUser-Agent: lanscry\r\n"
                    "Connection: close\r\nContent-Length: 4\r\n\r\nBODY");
}

TEST(WsdMessages, HttpResponses)
{
    using S = HttpResponse::State;
    // Used for a body that runs until close. The row announcing Content-Length 70000 sends no body
    // at all: it must be refused from the header, before anything is collected.
    const std::string big(70000, 'x');
    // `bytes` is everything received so far and `closed` tells whether the peer has ended the
    // connection. The same short body is kNeedMore while open and kBad once closed; without a
    // length, the close is what completes it. Bytes past the length are ignored: "abcdef" with
    // length 3 gives "abc". In the chunked row, sizes 3 and 2 give "abc" and "de", the ";x" after
    // a size is skipped, and size 0 ends the body.
    const struct {
        const char* what;
        std::string bytes;
        bool closed;
        S state;
        int status;
        std::string body;
    } cases[] = {
        {"length, whole", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef", false, S::kComplete,
         200, "abc"},
        {"length, short", "HTTP/1.1 200 OK\r\ncontent-length: 9\r\n\r\nabc", false, S::kNeedMore,
         200, ""},
        {"length, short at close", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", true, S::kBad,
         200, ""},
        {"until close (wsdd)", "HTTP/1.0 200 OK\r\nServer: x\r\n\r\n<a/>", true, S::kComplete, 200,
         "<a/>"},
        {"until close, open", "HTTP/1.0 200 OK\r\n\r\n<a/>", false, S::kNeedMore, 200, ""},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2;x\r\nde\r\n0\r\n\r\n",
         false, S::kComplete, 200, "abcde"},
        {"chunk past the limit",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFF\r\n", false, S::kBad, 200,
         ""},
        {"chunk without its end",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcX\r\n", false, S::kBad, 200,
         ""},
        {"another encoding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n", false, S::kBad,
         200, ""},
        {"length past the limit", "HTTP/1.1 200 OK\r\nContent-Length: 70000\r\n\r\n", false,
         S::kBad, 200, ""},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
         false, S::kBad, 200, ""},
        {"body past the limit at close", "HTTP/1.0 200 OK\r\n\r\n" + big, true, S::kBad, 200, ""},
        {"headers past 8 KiB", "HTTP/1.1 200 OK\r\nX: " + std::string(9000, 'h'), false, S::kBad, 0,
         ""},
        {"no status line", "SSH-2.0-x\r\n\r\n", false, S::kBad, 0, ""},
        {"a header without colon", "HTTP/1.1 200 OK\r\nbroken\r\n\r\n", false, S::kBad, 200, ""},
        {"status 500", "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n", false, S::kComplete, 500,
         ""},
    };
    for (const auto& c : cases) {
        const HttpResponse r = ParseHttpResponse(c.bytes, c.closed);
        EXPECT_EQ(r.state, c.state) << c.what;
        // Status and body are compared only when the response was not refused, so their values in
        // the kBad rows have no effect. In the kNeedMore rows the body must still be empty, even
        // though some of its bytes have arrived.
        if (r.state != S::kBad) {
            EXPECT_EQ(r.status, c.status) << c.what;
            EXPECT_EQ(r.body, c.body) << c.what;
        }
    }
}

}  // namespace
