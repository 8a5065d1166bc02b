// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/WsdMessages.h"

#include "common/Ascii.h"
#include "discovery/DiscoveredMachines.h"
#include "discovery/TolerantXml.h"

#include <algorithm>
#include <charconv>

namespace {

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
constexpr std::size_t kMaxHeaders = 8 * 1024;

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

std::string_view Trim(std::string_view s)
{
    while (!s.empty() &&
           (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

bool PrintableNoBlank(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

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

bool ParseNumber(std::string_view digits, std::uint64_t max, std::uint64_t& value, int base = 10)
{
    if (digits.empty() || digits.size() > 16)
        return false;
    const auto [end, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    return ec == std::errc() && end == digits.data() + digits.size() && value <= max;
}

}  // namespace

std::string BuildWsdProbe(std::string_view messageId)
{
    std::string m = kEnvelopeStart;
    m += Header(kDiscoveryTo, std::string(kActionBase) + "Probe", messageId);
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
    if (!list)
        return std::nullopt;
    WsdReply reply;
    if (const XmlElement* relates = root->Find({"Header", "RelatesTo"}))
        reply.relatesTo = std::string(Trim(relates->text));
    for (const XmlElement& m : list->children) {
        if (m.name != item)
            continue;
        const XmlElement* address = m.Find({"EndpointReference", "Address"});
        if (!address)
            continue;
        const std::string_view endpoint = Trim(address->text);
        if (endpoint.empty() || endpoint.size() > kWsdMaxEndpoint || !PrintableNoBlank(endpoint))
            continue;
        WsdMatch match;
        match.endpoint = std::string(endpoint);
        if (const XmlElement* types = m.Child("Types"))
            match.types = std::string(Trim(types->text));
        if (const XmlElement* xaddrs = m.Child("XAddrs")) {
            std::string_view rest = xaddrs->text;
            while (!(rest = Trim(rest)).empty() && match.xaddrs.size() < 8) {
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
    text = Trim(text);
    WsdComputer computer;
    const std::size_t slash = text.find('/');
    computer.name = std::string(text.substr(0, slash));
    if (slash != std::string_view::npos) {
        const std::string_view rest = text.substr(slash + 1);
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

std::optional<WsdXAddr> ParseWsdXAddr(std::string_view url)
{
    if (url.size() > 512 || !StartsWithFold(url, "http://") || !PrintableNoBlank(url))
        return std::nullopt;
    url.remove_prefix(7);
    const std::size_t slash = url.find('/');
    const std::string_view authority = url.substr(0, slash);
    WsdXAddr x;
    x.path = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
    if (authority.find('@') != std::string_view::npos || x.path.find('#') != std::string::npos)
        return std::nullopt;
    std::string_view port;
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        x.host = std::string(authority.substr(1, close - 1));
        x.ipv6 = true;
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':')
                return std::nullopt;
            port = after.substr(1);
        }
        if (x.host.find('%') != std::string::npos || !IsAcceptableAddress(x.host))
            return std::nullopt;
    } else {
        const std::size_t colon = authority.find(':');
        x.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos)
            port = authority.substr(colon + 1);
        if (x.host.find(':') != std::string::npos || !IsAcceptableAddress(x.host))
            return std::nullopt;
    }
    if (!port.empty() || authority.back() == ':') {
        std::uint64_t value = 0;
        if (!ParseNumber(port, 65535, value) || value == 0)
            return std::nullopt;
        x.port = std::uint16_t(value);
    }
    return x;
}

std::string BuildHttpPost(const WsdXAddr& xaddr, std::string_view body)
{
    std::string request = "POST ";
    request += xaddr.path;
    request += " HTTP/1.1\r\nHost: ";
    if (xaddr.ipv6) {
        request += '[';
        request += xaddr.host;
        request += ']';
    } else {
        request += xaddr.host;
    }
    request += ':';
    request += std::to_string(xaddr.port);
    request += "\r\nContent-Type: application/soap+xml\r\n"
               "User-Agent: lanscry\r\nConnection: close\r\nContent-Length: ";
    request += std::to_string(body.size());
    request += "\r\n\r\n";
    request += body;
    return request;
}

HttpResponse ParseHttpResponse(std::string_view bytes, bool closed)
{
    HttpResponse r;
    const std::size_t headEnd = bytes.find("\r\n\r\n");
    if (headEnd == std::string_view::npos) {
        r.state =
            (closed || bytes.size() > kMaxHeaders) ? HttpResponse::kBad : HttpResponse::kNeedMore;
        return r;
    }
    if (headEnd > kMaxHeaders) {
        r.state = HttpResponse::kBad;
        return r;
    }
    std::string_view head = bytes.substr(0, headEnd);
    std::string_view rest = bytes.substr(headEnd + 4);

    // Status line: HTTP/1.x NNN reason
    const std::size_t lineEnd = head.find("\r\n");
    const std::string_view status = head.substr(0, lineEnd);
    std::uint64_t code = 0;
    if (status.size() < 12 || !StartsWithFold(status, "HTTP/1.") || status[9 - 1] != ' ' ||
        !ParseNumber(status.substr(9, 3), 999, code) || (status.size() > 12 && status[12] != ' ')) {
        r.state = HttpResponse::kBad;
        return r;
    }
    r.status = int(code);

    bool chunked = false;
    std::optional<std::uint64_t> length;
    std::string_view fields = lineEnd == std::string_view::npos ? "" : head.substr(lineEnd + 2);
    while (!fields.empty()) {
        const std::size_t end = fields.find("\r\n");
        const std::string_view line = fields.substr(0, end);
        fields = end == std::string_view::npos ? "" : fields.substr(end + 2);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            r.state = HttpResponse::kBad;
            return r;
        }
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = Trim(line.substr(colon + 1));
        if (name.size() == 14 && StartsWithFold(name, "Content-Length")) {
            std::uint64_t n = 0;
            if (!ParseNumber(value, kWsdMaxMessage, n) || (length && *length != n)) {
                r.state = HttpResponse::kBad;
                return r;
            }
            length = n;
        } else if (name.size() == 17 && StartsWithFold(name, "Transfer-Encoding")) {
            if (value.size() != 7 || !StartsWithFold(value, "chunked")) {
                r.state = HttpResponse::kBad;
                return r;
            }
            chunked = true;
        }
    }

    if (chunked) {
        std::string body;
        for (;;) {
            const std::size_t end = rest.find("\r\n");
            if (end == std::string_view::npos) {
                r.state =
                    (closed || rest.size() > 64) ? HttpResponse::kBad : HttpResponse::kNeedMore;
                return r;
            }
            std::string_view size = rest.substr(0, end);
            size = size.substr(0, size.find(';'));
            std::uint64_t n = 0;
            if (!ParseNumber(Trim(size), kWsdMaxMessage, n, 16) ||
                body.size() + n > kWsdMaxMessage) {
                r.state = HttpResponse::kBad;
                return r;
            }
            rest.remove_prefix(end + 2);
            if (n == 0) {
                r.body = std::move(body);
                r.state = HttpResponse::kComplete;
                return r;
            }
            if (rest.size() < n + 2) {
                r.state = closed ? HttpResponse::kBad : HttpResponse::kNeedMore;
                return r;
            }
            if (rest.substr(n, 2) != "\r\n") {
                r.state = HttpResponse::kBad;
                return r;
            }
            body.append(rest.substr(0, n));
            rest.remove_prefix(n + 2);
        }
    }
    if (length) {
        if (rest.size() < *length) {
            r.state = closed ? HttpResponse::kBad : HttpResponse::kNeedMore;
            return r;
        }
        r.body = std::string(rest.substr(0, *length));
        r.state = HttpResponse::kComplete;
        return r;
    }
    if (rest.size() > kWsdMaxMessage) {
        r.state = HttpResponse::kBad;
        return r;
    }
    if (!closed)
        return r;
    r.body = std::string(rest);
    r.state = HttpResponse::kComplete;
    return r;
}
