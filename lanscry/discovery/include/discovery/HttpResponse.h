// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading an HTTP/1.x response (the answer to the metadata Get) as it
// arrives from an untrusted peer: a bounded head of status line and header
// fields, then a bounded body framed by chunks, by Content-Length, or by
// the peer's close. Platform-free.

#include <cstddef>
#include <string>
#include <string_view>

// The most the status line and header fields may take, their blank line
// not counted.
inline constexpr std::size_t kHttpMaxHead = 8 * 1024;
// The largest body read; more is refused.
inline constexpr std::size_t kHttpMaxBody = 64 * 1024;
// The most a chunk-size line may take, its CRLF not counted; a longer one
// is refused whether or not its CRLF has arrived.
inline constexpr std::size_t kHttpMaxChunkLine = 64;

struct HttpResponse {
    enum State { kNeedMore, kComplete, kBad } state = kNeedMore;
    int status = 0;    // once the status line is read
    std::string body;  // once kComplete
};

// `bytes` is everything received so far and `closed` whether the peer has
// closed. The body ends at its last chunk, its Content-Length, or the close.
// A head over kHttpMaxHead, a body over kHttpMaxBody, malformed status
// lines, header fields, lengths or chunks, and a close before the end are
// kBad.
HttpResponse ParseHttpResponse(std::string_view bytes, bool closed);
