// SPDX-License-Identifier: GPL-3.0-or-later
// Reading an HTTP response step by step: the head and its limit, the status
// line, the header fields, and the three ways a body ends (chunks,
// Content-Length, the close), each at its limits and as a peer may break
// it. The cases of WsdMessages.HttpResponses are not repeated here.
#include "discovery/HttpResponse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using S = HttpResponse::State;

struct Case {
    const char* what;
    std::string bytes;
    bool closed;
    S state;
    int status;  // checked unless kBad
    std::string body;
};

void Check(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        const HttpResponse r = ParseHttpResponse(c.bytes, c.closed);
        EXPECT_EQ(r.state, c.state) << c.what;
        if (r.state != S::kBad) {
            EXPECT_EQ(r.status, c.status) << c.what;
            EXPECT_EQ(r.body, c.body) << c.what;
        }
    }
}

const std::string kOk = "HTTP/1.1 200 OK\r\n";
const std::string kChunked = kOk + "Transfer-Encoding: chunked\r\n\r\n";

// A head of exactly `size` bytes before its blank line.
std::string HeadOf(std::size_t size)
{
    const std::string start = kOk + "X: ";
    return start + std::string(size - start.size(), 'h') + "\r\n\r\n";
}

}  // namespace

TEST(HttpResponse, Head)
{
    Check({
        {"nothing yet", "", false, S::kNeedMore, 0, ""},
        {"part of the head", kOk + "Content-Le", false, S::kNeedMore, 0, ""},
        {"closed within the head", kOk + "Content-Length: 3\r\n", true, S::kBad, 0, ""},
        {"closed before anything", "", true, S::kBad, 0, ""},
        {"a head at the limit", HeadOf(kHttpMaxHead), true, S::kComplete, 200, ""},
        {"a head one past the limit", HeadOf(kHttpMaxHead + 1), true, S::kBad, 0, ""},
        {"an open head at the limit", HeadOf(kHttpMaxHead).substr(0, kHttpMaxHead), false,
         S::kNeedMore, 0, ""},
    });
}

TEST(HttpResponse, StatusLine)
{
    Check({
        {"no reason", "HTTP/1.1 200\r\n\r\n", true, S::kComplete, 200, ""},
        {"HTTP/1.0, lower case", "http/1.0 404 not found\r\n\r\n", true, S::kComplete, 404, ""},
        {"only a status line", "HTTP/1.1 204 No Content\r\n\r\n", true, S::kComplete, 204, ""},
        {"HTTP/2", "HTTP/2 200 OK\r\n\r\n", true, S::kBad, 0, ""},
        {"two digits", "HTTP/1.1 20 OK\r\n\r\n", true, S::kBad, 0, ""},
        {"four digits", "HTTP/1.1 2000 OK\r\n\r\n", true, S::kBad, 0, ""},
        {"a sign", "HTTP/1.1 +20 OK\r\n\r\n", true, S::kBad, 0, ""},
        {"no blank before the code", "HTTP/1.1_200 OK\r\n\r\n", true, S::kBad, 0, ""},
        {"a letter in the code", "HTTP/1.1 2x0 OK\r\n\r\n", true, S::kBad, 0, ""},
    });
}

TEST(HttpResponse, HeaderFields)
{
    Check({
        {"the same length twice", kOk + "Content-Length: 2\r\ncontent-length:2\r\n\r\nab", false,
         S::kComplete, 200, "ab"},
        {"a length with blanks around it", kOk + "Content-Length: \t2 \r\n\r\nab", false,
         S::kComplete, 200, "ab"},
        {"a length that is no number", kOk + "Content-Length: two\r\n\r\nab", false, S::kBad, 200,
         ""},
        {"a negative length", kOk + "Content-Length: -1\r\n\r\nab", false, S::kBad, 200, ""},
        {"an empty length", kOk + "Content-Length:\r\n\r\nab", false, S::kBad, 200, ""},
        {"a longer name is another field", kOk + "Content-Lengths: 1\r\n\r\nab", true, S::kComplete,
         200, "ab"},
        {"chunked in capitals", kOk + "TRANSFER-ENCODING: CHUNKED\r\n\r\n1\r\na\r\n0\r\n", false,
         S::kComplete, 200, "a"},
        {"chunked and more", kOk + "Transfer-Encoding: chunked, gzip\r\n\r\n", false, S::kBad, 200,
         ""},
        {"chunks win over a length",
         kOk + "Content-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n", false,
         S::kComplete, 200, "ab"},
        {"a length at the limit", kOk + "Content-Length: 65536\r\n\r\n", false, S::kNeedMore, 200,
         ""},
    });
}

TEST(HttpResponse, ChunkedBody)
{
    const std::string half(kHttpMaxBody / 2, 'c');
    const std::string halfSize = "8000\r\n";  // kHttpMaxBody / 2 in hex
    Check({
        {"no size line yet", kChunked, false, S::kNeedMore, 200, ""},
        {"part of a size line", kChunked + "1", false, S::kNeedMore, 200, ""},
        {"part of a chunk", kChunked + "5\r\nab", false, S::kNeedMore, 200, ""},
        {"a chunk without its CRLF yet", kChunked + "2\r\nab", false, S::kNeedMore, 200, ""},
        {"closed within a chunk", kChunked + "5\r\nab", true, S::kBad, 200, ""},
        {"closed before the last chunk", kChunked + "2\r\nab\r\n", true, S::kBad, 200, ""},
        {"a size line at the limit, open",
         kChunked + "1;" + std::string(kHttpMaxChunkLine - 2, 'e'), false, S::kNeedMore, 200, ""},
        {"a size line past the limit, open",
         kChunked + "1;" + std::string(kHttpMaxChunkLine - 1, 'e'), false, S::kBad, 200, ""},
        {"a long extension, even once it has ended",
         kChunked + "1;" + std::string(200, 'e') + "\r\na\r\n0\r\n", false, S::kBad, 200, ""},
        {"blanks around the size", kChunked + " 1 \r\na\r\n0\r\n", false, S::kComplete, 200, "a"},
        {"a size that is not hex", kChunked + "g\r\na\r\n0\r\n", false, S::kBad, 200, ""},
        {"an empty size", kChunked + "\r\na\r\n0\r\n", false, S::kBad, 200, ""},
        {"chunks that fill the limit",
         kChunked + halfSize + half + "\r\n" + halfSize + half + "\r\n0\r\n", false, S::kComplete,
         200, half + half},
        {"chunks one byte past the limit",
         kChunked + halfSize + half + "\r\n" + halfSize + half + "\r\n1\r\nx\r\n0\r\n", false,
         S::kBad, 200, ""},
        {"what follows the last chunk is not read", kChunked + "1\r\na\r\n0\r\nTrailer: x\r\n",
         false, S::kComplete, 200, "a"},
    });
}

TEST(HttpResponse, FixedBody)
{
    const std::string full(kHttpMaxBody, 'f');
    Check({
        {"no body", kOk + "Content-Length: 0\r\n\r\n", false, S::kComplete, 200, ""},
        {"no body yet", kOk + "Content-Length: 2\r\n\r\n", false, S::kNeedMore, 200, ""},
        {"closed with no body", kOk + "Content-Length: 2\r\n\r\n", true, S::kBad, 200, ""},
        {"a body at the limit", kOk + "Content-Length: 65536\r\n\r\n" + full, false, S::kComplete,
         200, full},
        {"whole, then closed", kOk + "Content-Length: 2\r\n\r\nab", true, S::kComplete, 200, "ab"},
    });
}

TEST(HttpResponse, BodyToClose)
{
    const std::string full(kHttpMaxBody, 't');
    Check({
        {"nothing, closed", kOk + "\r\n", true, S::kComplete, 200, ""},
        {"a body at the limit", kOk + "\r\n" + full, true, S::kComplete, 200, full},
        {"at the limit, still open", kOk + "\r\n" + full, false, S::kNeedMore, 200, ""},
        {"past the limit, still open", kOk + "\r\n" + full + "t", false, S::kBad, 200, ""},
    });
}

// The answer is the same whichever way TCP cuts the bytes: read at once,
// or cut anywhere and read again when the rest arrives (as WsdProber
// reads). A cut just after a CR, with the LF still to come, once refused a
// head or a chunk-size line at the limit that the bytes read at once kept.
TEST(HttpResponse, CutsDoNotChangeTheAnswer)
{
    const std::string head = kOk + "X: ";
    const auto headLine = [&](std::size_t size) {
        return head + std::string(size - head.size(), 'h');
    };
    const auto sizeLine = [](std::size_t size) { return "1;" + std::string(size - 2, 'e'); };
    const struct {
        const char* what;
        std::string bytes;
        S state;
    } cases[] = {
        {"a head at the limit", headLine(kHttpMaxHead) + "\r\n\r\nbody", S::kComplete},
        {"a head one short of it", headLine(kHttpMaxHead - 1) + "\r\n\r\nbody", S::kComplete},
        {"a head two short of it", headLine(kHttpMaxHead - 2) + "\r\n\r\nbody", S::kComplete},
        {"a head one past it", headLine(kHttpMaxHead + 1) + "\r\n\r\nbody", S::kBad},
        {"a size line at the limit", kChunked + sizeLine(kHttpMaxChunkLine) + "\r\na\r\n0\r\n",
         S::kComplete},
        {"a size line one past it", kChunked + sizeLine(kHttpMaxChunkLine + 1) + "\r\na\r\n0\r\n",
         S::kBad},
        {"a second size line at the limit",
         kChunked + "1\r\na\r\n" + sizeLine(kHttpMaxChunkLine) + "\r\nb\r\n0\r\n", S::kComplete},
        {"a long extension", kChunked + sizeLine(200) + "\r\na\r\n0\r\n", S::kBad},
    };
    for (const auto& c : cases) {
        const HttpResponse whole = ParseHttpResponse(c.bytes, true);
        EXPECT_EQ(whole.state, c.state) << c.what;
        for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
            const HttpResponse first = ParseHttpResponse(c.bytes.substr(0, cut), false);
            const HttpResponse last =
                first.state == S::kNeedMore ? ParseHttpResponse(c.bytes, true) : first;
            ASSERT_EQ(last.state, whole.state) << c.what << ", cut after " << cut << " bytes";
            EXPECT_EQ(last.body, whole.body) << c.what << ", cut after " << cut << " bytes";
        }
    }
}
