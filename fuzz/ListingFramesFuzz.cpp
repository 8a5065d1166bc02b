// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: what a listing helper that lost its mind can send back, read
// by ListingFrameReader under small bounds, in pieces of any size. The input
// is four bytes of set-up (the record bound, the byte bound, the seed of the
// piece sizes), then the stream. Checks that the events do not depend on how
// the stream is cut; that after End, Exit, Bound or Malformed the reader
// stays there whatever is fed; that Records() counts the records and never
// passes its bound, nor the record frames read the byte bound; that each
// event falls where the frame headers, read here apart from the reader, put
// it; and that what was read encodes to frames that read back the same.
// DecodeRequest gets the stream and the whole input; a request it takes
// encodes to one that decodes the same.
#include "FuzzTarget.h"

#include "ByteReader.h"
#include "shares/ListingFrames.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

using Event = ListingFrameReader::Event;

struct Seen {
    Event event;
    std::string what;  // the frame as the reader read it, encoded again
};

bool Terminal(Event event)
{
    return event == Event::End || event == Event::Exit || event == Event::Bound ||
           event == Event::Malformed;
}

std::string Encoded(const ListingFrameReader& reader, Event event)
{
    switch (event) {
    case Event::Record: return EncodeRecord(reader.Record());
    case Event::End: return EncodeEnd(reader.End());
    case Event::Exit: return EncodeExit(reader.ExitMessage());
    default: return std::string();
    }
}

// Feeds `pieces` in order and asks after each until the reader needs more;
// checks the count and the bound as it goes and that the last event sticks.
std::vector<Seen> Read(ListingFrameReader& reader, const std::vector<std::string_view>& pieces,
                       std::size_t maxRecords)
{
    std::vector<Seen> seen;
    std::size_t records = 0;
    for (const std::string_view piece : pieces) {
        reader.Feed(piece);
        for (;;) {
            const Event event = reader.Next();
            if (event == Event::NeedMore)
                break;
            seen.push_back({event, Encoded(reader, event)});
            if (event == Event::Record)
                ++records;
            FUZZ_CHECK(reader.Records() == records);
            FUZZ_CHECK(reader.Records() <= maxRecords);
            if (Terminal(event)) {
                reader.Feed(piece);
                reader.Feed(EncodeRecord({"more", 0, "", 0, ""}));
                FUZZ_CHECK(reader.Next() == event);
                FUZZ_CHECK(reader.Next() == event);
                FUZZ_CHECK(reader.Records() == records);
                return seen;
            }
        }
    }
    return seen;
}

std::uint32_t LengthAt(std::string_view stream, std::size_t pos)
{
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= std::uint32_t(std::uint8_t(stream[pos + 1 + std::size_t(i)])) << (8 * i);
    return length;
}

// Walks the frame headers and checks that each event is one the frame at
// that place allows.
void CheckAgainstHeaders(std::string_view stream, const std::vector<Seen>& seen,
                         std::size_t maxRecords, std::size_t maxBytes)
{
    std::size_t pos = 0;
    std::size_t recordBytes = 0;
    std::size_t records = 0;
    for (const Seen& s : seen) {
        FUZZ_CHECK(pos < stream.size());
        const char tag = stream[pos];
        const bool known = tag == kFrameRecord || tag == kFrameEnd || tag == kFrameExit;
        if (s.event == Event::Malformed) {
            if (!known)
                return;
            // A known frame is judged once its header says it is too long
            // or once it is whole, never while it may still arrive.
            FUZZ_CHECK(pos + 5 <= stream.size());
            const std::size_t length = LengthAt(stream, pos);
            FUZZ_CHECK((tag != kFrameRecord && length > kMaxRequestBytes) ||
                       pos + 5 + length <= stream.size());
            return;
        }
        FUZZ_CHECK(known);
        FUZZ_CHECK(pos + 5 <= stream.size());
        const std::size_t frame = 5 + std::size_t(LengthAt(stream, pos));
        if (s.event == Event::Bound) {
            FUZZ_CHECK(tag == kFrameRecord);
            FUZZ_CHECK(records == maxRecords || recordBytes + frame > maxBytes);
            return;
        }
        FUZZ_CHECK(pos + frame <= stream.size());
        if (s.event == Event::Record) {
            FUZZ_CHECK(tag == kFrameRecord);
            ++records;
            recordBytes += frame;
            FUZZ_CHECK(records <= maxRecords);
            FUZZ_CHECK(recordBytes <= maxBytes);
        } else {
            FUZZ_CHECK(s.event == (tag == kFrameEnd ? Event::End : Event::Exit));
            FUZZ_CHECK(frame - 5 <= kMaxRequestBytes);
        }
        // The frame as read encodes to at most its own bytes: fields may
        // follow the known ones, never fewer.
        FUZZ_CHECK(!s.what.empty() && s.what[0] == tag && s.what.size() <= frame);
        pos += frame;
    }
    // Without a last event the rest is one frame still arriving, or nothing.
    if (seen.empty() || !Terminal(seen.back().event)) {
        if (pos == stream.size())
            return;
        const char tag = stream[pos];
        FUZZ_CHECK(tag == kFrameRecord || tag == kFrameEnd || tag == kFrameExit);
        FUZZ_CHECK(pos + 5 > stream.size() || pos + 5 + LengthAt(stream, pos) > stream.size());
    }
}

// A frame the reader read, encoded again, reads back the same.
void CheckReadsBack(const Seen& s)
{
    if (s.event != Event::Record && s.event != Event::End && s.event != Event::Exit)
        return;
    ListingFrameReader again;
    again.Feed(s.what);
    const Event event = again.Next();
    FUZZ_CHECK(event == s.event);
    FUZZ_CHECK(Encoded(again, event) == s.what);
}

void CheckRequest(std::string_view frame)
{
    ListingRequest request;
    if (!DecodeRequest(frame, request))
        return;
    FUZZ_CHECK(request.level == 1 || request.level == 2);
    const std::string encoded = EncodeRequest(request);
    FUZZ_CHECK(encoded.size() <= frame.size());
    ListingRequest again;
    FUZZ_CHECK(DecodeRequest(encoded, again));
    FUZZ_CHECK(again.server == request.server && again.level == request.level &&
               again.limit == request.limit && again.credentials == request.credentials &&
               again.login == request.login);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckRequest(std::string_view(reinterpret_cast<const char*>(data), size));
    ByteReader in(data, size);
    const std::size_t maxRecords = in.U8() & 7;
    const std::uint16_t bytesChoice = in.U16();
    const std::size_t maxBytes =
        (bytesChoice & 0x8000) ? ListingFrameReader::kMaxBytes : (bytesChoice & 0x0FFF);
    std::uint32_t seed = in.U8() | 0x100u;
    const std::string_view stream = in.Bytes(in.Remaining());
    CheckRequest(stream);

    ListingFrameReader whole(maxRecords, maxBytes);
    const std::vector<Seen> expected = Read(whole, {stream}, maxRecords);
    CheckAgainstHeaders(stream, expected, maxRecords, maxBytes);
    for (const Seen& s : expected)
        CheckReadsBack(s);

    // The same stream one byte at a time, and in pieces of 1 to 16 bytes.
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < stream.size(); ++i)
        bytes.push_back(stream.substr(i, 1));
    std::vector<std::string_view> pieces;
    for (std::size_t at = 0; at < stream.size();) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        const std::size_t n = 1 + seed % 16;
        pieces.push_back(stream.substr(at, n));
        at += n;
    }
    for (const auto* split : {&bytes, &pieces}) {
        ListingFrameReader reader(maxRecords, maxBytes);
        const std::vector<Seen> got = Read(reader, *split, maxRecords);
        FUZZ_CHECK(got.size() == expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            FUZZ_CHECK(got[i].event == expected[i].event && got[i].what == expected[i].what);
    }
    return 0;
}
