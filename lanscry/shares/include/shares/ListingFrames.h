// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pipe protocol between a program and its listing helper, the process
// that makes the client library's calls for one enumeration.
//
// A frame is a tag byte, the payload's length as a 32-bit little-endian
// number, and the payload. Numbers in a payload are little-endian, 8, 32 or
// 64 bits; a text is its length (32 bits) and its bytes, or 0xFFFFFFFF for
// none. The program sends one request frame ('Q'); the helper answers with
// one record frame ('R') per share, then one end frame ('E'), or, when the
// client library ends the helper's process during a call, an exit frame
// ('X'). A frame may carry fields after the known ones; they are skipped.

#include "shares/Login.h"
#include "shares/ShareCause.h"
#include "shares/ShareCredentials.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr char kFrameRequest = 'Q';
inline constexpr char kFrameRecord = 'R';
inline constexpr char kFrameEnd = 'E';
inline constexpr char kFrameExit = 'X';

// The largest request the helper reads.
inline constexpr std::size_t kMaxRequestBytes = 64 * 1024;

// What the program asks the helper to list.
struct ListingRequest {
    enum class Credentials : std::uint8_t {
        OwnChoice =
            0,  // the helper's own choice: a Kerberos ticket if there is one, else anonymous
        Anonymous = 1,
        Password = 2,  // `login`
    };
    std::string server;  // UTF-8, as typed; empty: the local computer
    std::uint32_t level = 2;
    std::uint64_t limit = 0;  // the most records to send
    Credentials credentials = Credentials::OwnChoice;
    Login login;
    // Where to list when the server's name does not resolve; empty: none.
    std::string fallbackAddress;
};

// One share as the helper read it.
struct ListingRecord {
    std::optional<std::string> netname;
    std::uint32_t type = 0;
    std::optional<std::string> remark;
    std::uint32_t currentUses = 0;
    std::optional<std::string> path;
};

// How the helper's enumeration ended.
struct ListingEnd {
    std::uint32_t status = 0;
    ShareCause cause = ShareCause::None;
    std::string ntStatus;
    std::string detail;
    bool atConnect = false;
    bool refusedByCall = false;
    std::string reason;  // the client library's text for the status
    ShareCredentials credentials = ShareCredentials::Anonymous;
    std::uint64_t records = 0;
};

// The frames. EncodeRequest's result holds the password: wipe it after use.
std::string EncodeRequest(const ListingRequest& request);
std::string EncodeRecord(const ListingRecord& record);
std::string EncodeEnd(const ListingEnd& end);
std::string EncodeExit(std::string_view message);

// Reads one whole request frame; false for anything else.
bool DecodeRequest(std::string_view frame, ListingRequest& request);

// Reads the helper's answer as it arrives, within bounds: at most
// `maxRecords` records and `maxBytes` bytes of frames in all. A frame that
// would pass either bound is not read; no record is ever cut short.
class ListingFrameReader {
public:
    // The bounds of one listing: a million records, and 64 MiB of frames
    // (64 bytes a record at the full count; a share's name, comment and path
    // take a few hundred at most).
    static constexpr std::size_t kMaxRecords = 1000000;
    static constexpr std::size_t kMaxBytes = 64u * 1024 * 1024;

    enum class Event {
        NeedMore,   // no whole frame yet
        Record,     // Record() holds it
        End,        // End() holds it; nothing may follow
        Exit,       // ExitMessage() holds the library's last words; nothing may follow
        Bound,      // a bound was reached; nothing more is read
        Malformed,  // not a frame of this protocol; nothing more is read
    };

    explicit ListingFrameReader(std::size_t maxRecords = kMaxRecords,
                                std::size_t maxBytes = kMaxBytes);

    // Adds bytes as they came from the pipe.
    void Feed(std::string_view bytes);
    // The next event. After End, Exit, Bound or Malformed it stays there.
    Event Next();

    const ListingRecord& Record() const { return m_record; }
    const ListingEnd& End() const { return m_end; }
    const std::string& ExitMessage() const { return m_exit; }
    std::size_t Records() const { return m_records; }

private:
    Event Stop(Event event);

    std::string m_buffer;
    std::size_t m_offset = 0;  // where the next frame starts in m_buffer
    std::size_t m_maxRecords;
    std::size_t m_maxBytes;
    std::size_t m_bytes = 0;  // of whole frames read
    std::size_t m_records = 0;
    std::optional<Event> m_final;
    ListingRecord m_record;
    ListingEnd m_end;
    std::string m_exit;
};
