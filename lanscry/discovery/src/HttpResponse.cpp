// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/HttpResponse.h"

#include "PeerText.h"

#include <cstdint>
#include <optional>

namespace {

using State = HttpResponse::State;

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeadEnd = "\r\n\r\n";
// "HTTP/1.x NNN": the version, a blank, three digits; then a blank and the
// reason, or nothing.
constexpr std::string_view kVersionPrefix = "HTTP/1.";
constexpr std::size_t kStatusCodeAt = 9;
constexpr std::size_t kStatusCodeDigits = 3;
constexpr std::uint64_t kMaxStatusCode = 999;
constexpr std::uint64_t kMaxChunkSize = kHttpMaxBody;

// How the body is framed, from the header fields.
struct BodyFraming {
    bool chunked = false;
    std::optional<std::uint64_t> length;  // Content-Length
};

// Splits `bytes` at the blank line after the head. kComplete once the head
// is whole; kNeedMore while it may still come within kHttpMaxHead (its blank
// line may have begun to arrive: a head at the limit and "\r\n\r" is not
// too long yet).
State SplitHead(std::string_view bytes, bool closed, std::string_view& head, std::string_view& rest)
{
    const std::size_t headEnd = bytes.find(kHeadEnd);
    if (headEnd == std::string_view::npos)
        return closed || bytes.size() >= kHttpMaxHead + kHeadEnd.size() ? State::kBad
                                                                        : State::kNeedMore;
    if (headEnd > kHttpMaxHead)
        return State::kBad;
    head = bytes.substr(0, headEnd);
    rest = bytes.substr(headEnd + kHeadEnd.size());
    return State::kComplete;
}

// "HTTP/1.x NNN[ reason]" into `status`; false for anything else.
bool ReadStatusLine(std::string_view line, int& status)
{
    std::uint64_t code = 0;
    if (line.size() < kStatusCodeAt + kStatusCodeDigits || !StartsWithFold(line, kVersionPrefix) ||
        line[kStatusCodeAt - 1] != ' ' ||
        !ParseBoundedNumber(line.substr(kStatusCodeAt, kStatusCodeDigits), kMaxStatusCode, code))
        return false;
    const std::size_t reasonAt = kStatusCodeAt + kStatusCodeDigits;
    if (line.size() > reasonAt && line[reasonAt] != ' ')
        return false;
    status = int(code);
    return true;
}

// One "Name: value" field into `framing`. Content-Length must be a number
// within kHttpMaxBody, the same each time it comes; Transfer-Encoding must
// be "chunked". Other fields are passed over.
bool ReadHeaderField(std::string_view line, BodyFraming& framing)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return false;
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = TrimBlanks(line.substr(colon + 1));
    if (AsciiEqualFold(name, "Content-Length")) {
        std::uint64_t n = 0;
        if (!ParseBoundedNumber(value, kHttpMaxBody, n) || (framing.length && *framing.length != n))
            return false;
        framing.length = n;
    } else if (AsciiEqualFold(name, "Transfer-Encoding")) {
        if (!AsciiEqualFold(value, "chunked"))
            return false;
        framing.chunked = true;
    }
    return true;
}

// The header fields: the lines of the head after the status line.
bool ReadHeaderFields(std::string_view fields, BodyFraming& framing)
{
    while (!fields.empty()) {
        const std::size_t end = fields.find(kLineEnd);
        if (!ReadHeaderField(fields.substr(0, end), framing))
            return false;
        fields = end == std::string_view::npos ? "" : fields.substr(end + kLineEnd.size());
    }
    return true;
}

// Chunks of "SIZE[;extension]\r\nDATA\r\n" up to the chunk of size 0; what
// follows it (trailer fields) is not read.
State ReadChunkedBody(std::string_view rest, bool closed, std::string& body)
{
    std::string joined;
    for (;;) {
        const std::size_t end = rest.find(kLineEnd);
        if (end == std::string_view::npos) {
            // A line within the limit may still end, its CR perhaps come.
            const bool mayEnd = rest.size() <= kHttpMaxChunkLine ||
                                (rest.size() == kHttpMaxChunkLine + 1 && rest.back() == '\r');
            return closed || !mayEnd ? State::kBad : State::kNeedMore;
        }
        // Longer lines are refused however they arrive.
        if (end > kHttpMaxChunkLine)
            return State::kBad;
        std::string_view size = rest.substr(0, end);
        size = size.substr(0, size.find(';'));
        std::uint64_t n = 0;
        if (!ParseBoundedNumber(TrimBlanks(size), kMaxChunkSize, n, 16) ||
            joined.size() + n > kHttpMaxBody)
            return State::kBad;
        rest.remove_prefix(end + kLineEnd.size());
        if (n == 0) {
            body = std::move(joined);
            return State::kComplete;
        }
        if (rest.size() < n + kLineEnd.size())
            return closed ? State::kBad : State::kNeedMore;
        if (rest.substr(n, kLineEnd.size()) != kLineEnd)
            return State::kBad;
        joined.append(rest.substr(0, n));
        rest.remove_prefix(n + kLineEnd.size());
    }
}

// Exactly `length` bytes; any after them are not read.
State ReadFixedBody(std::string_view rest, std::uint64_t length, bool closed, std::string& body)
{
    if (rest.size() < length)
        return closed ? State::kBad : State::kNeedMore;
    body = std::string(rest.substr(0, length));
    return State::kComplete;
}

// Everything up to the peer's close, within kHttpMaxBody.
State ReadBodyToClose(std::string_view rest, bool closed, std::string& body)
{
    if (rest.size() > kHttpMaxBody)
        return State::kBad;
    if (!closed)
        return State::kNeedMore;
    body = std::string(rest);
    return State::kComplete;
}

}  // namespace

HttpResponse ParseHttpResponse(std::string_view bytes, bool closed)
{
    HttpResponse r;
    std::string_view head;
    std::string_view rest;
    r.state = SplitHead(bytes, closed, head, rest);
    if (r.state != State::kComplete)
        return r;
    const std::size_t lineEnd = head.find(kLineEnd);
    BodyFraming framing;
    if (!ReadStatusLine(head.substr(0, lineEnd), r.status) ||
        !ReadHeaderFields(
            lineEnd == std::string_view::npos ? "" : head.substr(lineEnd + kLineEnd.size()),
            framing)) {
        r.state = State::kBad;
        return r;
    }
    if (framing.chunked)
        r.state = ReadChunkedBody(rest, closed, r.body);
    else if (framing.length)
        r.state = ReadFixedBody(rest, *framing.length, closed, r.body);
    else
        r.state = ReadBodyToClose(rest, closed, r.body);
    return r;
}
