// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/WsdMessages.h"

#include "PeerText.h"

#include "discovery/DiscoveredMachines.h"
#include "discovery/TolerantXml.h"

namespace {

// Writes the SOAP requests of a WS-Discovery round (Probe, Resolve and Get) and reads the replies
// into plain structs. A builder joins this envelope start, the open header from Header() and a
// tail that closes whatever is still open. On the way back, ParseWsdReply turns a datagram into
// endpoints with their XAddrs, and ParseWsdMetadata finds the Computer element in the answer to a
// Get and hands its text to ParseWsdComputerText. Nothing is kept between calls: the message ids
// that tie a reply to its request come from the caller and go back to it in relatesTo.
constexpr char kEnvelopeStart[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
    "xmlns:wsd=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
    "xmlns:wsdp=\"http://schemas.xmlsoap.org/ws/2006/02/devprof\">";
constexpr char kDiscoveryTo[] = "urn:schemas-xmlsoap-org:ws:2005:04:discovery";
constexpr char kActionBase[] = "http://schemas.xmlsoap.org/ws/2005/04/discovery/";
constexpr char kGetAction[] = "http://schemas.xmlsoap.org/ws/2004/09/transfer/Get";
constexpr char kAnonymous[] = "http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous";
// The most XAddrs taken from one match.
constexpr std::size_t kMaxXAddrsPerMatch = 8;

// Leaves soap:Header open so that BuildWsdGet can add its ReplyTo; the caller must close it. The
// values are escaped here, so pass them raw.
std::string Header(std::string_view to, std::string_view action, std::string_view messageId)
{
    std::string h = "<soap:Header><wsa:To>";
    h += XmlEscape(to);
    h += "</wsa:To><wsa:Action>";
    h += XmlEscape(action);
    h += "</wsa:Action><wsa:MessageID>";
    h += XmlEscape(messageId);
    h += "</wsa:MessageID>";
    return h;
}

// Depth first, in document order, starting with `at` itself. The result points into the caller's
// tree and is valid only while that tree lives.
const XmlElement* FindNamed(const XmlElement& at, std::string_view name, int depth = 0)
{
    if (at.name == name)
        return &at;
    if (depth >= int(kXmlMaxDepth))
        return nullptr;
    for (const XmlElement& c : at.children)
        if (const XmlElement* found = FindNamed(c, name, depth + 1))
            return found;
    return nullptr;
}

}  // namespace

std::string BuildWsdProbe(std::string_view messageId)
{
    std::string m = kEnvelopeStart;
    m += Header(kDiscoveryTo, std::string(kActionBase) + "Probe", messageId);
    // The wsdp prefix is text here, not an element name, yet it still depends on the xmlns:wsdp
    // declaration in kEnvelopeStart; rename both together.
    m += "</soap:Header><soap:Body><wsd:Probe><wsd:Types>wsdp:Device</wsd:Types></wsd:Probe>"
         "</soap:Body></soap:Envelope>";
    return m;
}

std::string BuildWsdResolve(std::string_view messageId, std::string_view endpoint)
{
    std::string m = kEnvelopeStart;
    m += Header(kDiscoveryTo, std::string(kActionBase) + "Resolve", messageId);
    m += "</soap:Header><soap:Body><wsd:Resolve><wsa:EndpointReference><wsa:Address>";
    m += XmlEscape(endpoint);
    m += "</wsa:Address></wsa:EndpointReference></wsd:Resolve></soap:Body></soap:Envelope>";
    return m;
}

std::string BuildWsdGet(std::string_view messageId, std::string_view endpoint)
{
    std::string m = kEnvelopeStart;
    // Addressed to the endpoint itself, where Probe and Resolve go to the discovery URN.
    m += Header(endpoint, kGetAction, messageId);
    m += "<wsa:ReplyTo><wsa:Address>";
    m += kAnonymous;
    m += "</wsa:Address></wsa:ReplyTo></soap:Header><soap:Body/></soap:Envelope>";
    return m;
}

std::optional<WsdReply> ParseWsdReply(std::string_view datagram)
{
    const std::optional<XmlElement> root = ParseTolerantXml(datagram);
    if (!root || root->name != "Envelope")
        return std::nullopt;
    const XmlElement* body = root->Child("Body");
    if (!body)
        return std::nullopt;
    const XmlElement* list = body->Child("ProbeMatches");
    std::string_view item = "ProbeMatch";
    if (!list) {
        list = body->Child("ResolveMatches");
        item = "ResolveMatch";
    }
    // Without either list there is no reply at all, while a list with no usable item still gives a
    // reply, with empty matches.
    if (!list)
        return std::nullopt;
    WsdReply reply;
    if (const XmlElement* relates = root->Find({"Header", "RelatesTo"}))
        reply.relatesTo = std::string(TrimBlanks(relates->text));
    for (const XmlElement& m : list->children) {
        if (m.name != item)
            continue;
        const XmlElement* address = m.Find({"EndpointReference", "Address"});
        if (!address)
            continue;
        const std::string_view endpoint = TrimBlanks(address->text);
        // A bad endpoint costs only its own match; the others are still read.
        if (endpoint.empty() || endpoint.size() > kWsdMaxEndpoint || !PrintableNoBlank(endpoint))
            continue;
        WsdMatch match;
        match.endpoint = std::string(endpoint);
        if (const XmlElement* types = m.Child("Types"))
            match.types = std::string(TrimBlanks(types->text));
        // A match without XAddrs is kept, with an empty list: WsdRound::Match answers it with a
        // Resolve.
        if (const XmlElement* xaddrs = m.Child("XAddrs")) {
            std::string_view rest = xaddrs->text;
            // " a  b " is trimmed to "a  b", gives "a", leaves "  b", then gives "b" and ends
            // empty. XAddrs past the limit are dropped silently.
            while (!(rest = TrimBlanks(rest)).empty() && match.xaddrs.size() < kMaxXAddrsPerMatch) {
                std::size_t end = 0;
                while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t' &&
                       rest[end] != '\r' && rest[end] != '\n')
                    ++end;
                match.xaddrs.emplace_back(rest.substr(0, end));
                rest.remove_prefix(end);
            }
        }
        reply.matches.push_back(std::move(match));
    }
    return reply;
}

std::optional<WsdComputer> ParseWsdComputerText(std::string_view text)
{
    text = TrimBlanks(text);
    WsdComputer computer;
    const std::size_t slash = text.find('/');
    // Without a slash, find gives npos and the whole text is the name.
    computer.name = std::string(text.substr(0, slash));
    if (slash != std::string_view::npos) {
        const std::string_view rest = text.substr(slash + 1);
        // "PC1/Workgroup:HOME" gives name PC1 and workgroup HOME; 10 and 7 are the prefix lengths,
        // colon included. Any other suffix rejects the whole text.
        if (StartsWithFold(rest, "Workgroup:"))
            computer.workgroup = std::string(rest.substr(10));
        else if (StartsWithFold(rest, "Domain:"))
            computer.domain = std::string(rest.substr(7));
        else
            return std::nullopt;
    }
    if (!IsAcceptableMachineName(computer.name))
        return std::nullopt;
    return computer;
}

std::optional<WsdComputer> ParseWsdMetadata(std::string_view body)
{
    const std::optional<XmlElement> root = ParseTolerantXml(body);
    if (!root || root->name != "Envelope")
        return std::nullopt;
    const XmlElement* soapBody = root->Child("Body");
    if (!soapBody)
        return std::nullopt;
    const XmlElement* computer = FindNamed(*soapBody, "Computer");
    if (!computer)
        return std::nullopt;
    return ParseWsdComputerText(computer->text);
}
