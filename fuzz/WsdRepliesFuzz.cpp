// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: what a WS-Discovery peer can send us, as a datagram, as a
// metadata body and as an HTTP response, through every reader. Checks that
// nothing taken from a reply breaks the rules the fetch and the model rely
// on: endpoints printable and bounded, XAddrs on numeric hosts with clean
// paths, computer names that the model accepts, bodies within the limit;
// and that any text escaped for a message reads back unchanged.
#include "FuzzTarget.h"

#include "discovery/DiscoveredMachines.h"
#include "discovery/HttpResponse.h"
#include "discovery/TolerantXml.h"
#include "discovery/WsdMessages.h"
#include "discovery/WsdXAddr.h"

#include <string>
#include <string_view>

namespace {

bool Printable(std::string_view s)
{
    for (char c : s)
        if (c <= 0x20 || c >= 0x7F)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    if (const std::optional<WsdReply> reply = ParseWsdReply(input)) {
        for (const WsdMatch& m : reply->matches) {
            FUZZ_CHECK(!m.endpoint.empty() && m.endpoint.size() <= kWsdMaxEndpoint);
            FUZZ_CHECK(Printable(m.endpoint));
            FUZZ_CHECK(m.xaddrs.size() <= 8);
            for (const std::string& url : m.xaddrs) {
                const std::optional<WsdXAddr> x = ParseWsdXAddr(url);
                if (!x)
                    continue;
                FUZZ_CHECK(IsAcceptableAddress(x->host) && x->host.find('%') == std::string::npos);
                FUZZ_CHECK(x->port != 0 && !x->path.empty() && x->path[0] == '/');
                FUZZ_CHECK(Printable(x->path));
                const std::string post = BuildHttpPost(*x, "b");
                FUZZ_CHECK(post.find("\r\n\r\n") == post.size() - 5);
            }
        }
    }
    if (const std::optional<WsdComputer> c = ParseWsdMetadata(input))
        FUZZ_CHECK(IsAcceptableMachineName(c->name));
    if (const std::optional<WsdComputer> c = ParseWsdComputerText(input))
        FUZZ_CHECK(IsAcceptableMachineName(c->name));
    for (bool closed : {false, true}) {
        const HttpResponse r = ParseHttpResponse(input, closed);
        if (r.state == HttpResponse::kComplete) {
            FUZZ_CHECK(r.body.size() <= kHttpMaxBody && r.body.size() <= size);
            FUZZ_CHECK(r.status >= 0 && r.status <= 999);
        }
    }
    // Any text, escaped into an element, reads back as itself.
    const std::string_view text = input.substr(0, 4096);
    const std::optional<XmlElement> back = ParseTolerantXml("<a>" + XmlEscape(text) + "</a>");
    FUZZ_CHECK(back && back->text == text && back->children.empty());
    return 0;
}
