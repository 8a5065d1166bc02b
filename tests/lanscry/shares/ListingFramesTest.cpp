// SPDX-License-Identifier: GPL-3.0-or-later
// The pipe protocol between the programs and the listing helper: frames
// that come back as they went, a reader that gives the same events however
// the bytes arrive, its bounds, and what it refuses.
#include "shares/ListingFrames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using Event = ListingFrameReader::Event;

// Frames built byte by byte, apart from the encoder, for the inputs the
// encoder never makes.
void PutU32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFFu));
}

void PutU64(std::string& out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFFu));
}

void PutText(std::string& out, std::string_view text)
{
    PutU32(out, std::uint32_t(text.size()));
    out.append(text);
}

std::string RawFrame(char tag, std::string_view payload)
{
    std::string frame(1, tag);
    PutU32(frame, std::uint32_t(payload.size()));
    frame.append(payload);
    return frame;
}

// The payload of an end frame with the given cause and credentials bytes.
std::string EndPayload(std::uint8_t cause, std::uint8_t credentials)
{
    std::string p;
    PutU32(p, 5);
    p.push_back(char(cause));
    PutText(p, "NT_STATUS_ACCESS_DENIED");
    PutText(p, "");
    p.push_back(char(2));
    PutText(p, "Access denied");
    p.push_back(char(credentials));
    PutU64(p, 0);
    return p;
}

std::string Show(const std::optional<std::string>& text)
{
    return text ? "\"" + *text + "\"" : "null";
}

std::string Show(const ListingRecord& r)
{
    return "record " + Show(r.netname) + " " + std::to_string(r.type) + " " + Show(r.remark) + " " +
           std::to_string(r.currentUses) + " " + Show(r.path);
}

std::string Show(const ListingEnd& e)
{
    return "end " + std::to_string(e.status) + " cause " + std::to_string(int(e.cause)) + " " +
           e.ntStatus + " [" + e.detail + "] " + (e.atConnect ? "connect " : "") +
           (e.refusedByCall ? "call " : "") + "[" + e.reason + "] credentials " +
           std::to_string(int(e.credentials)) + " records " + std::to_string(e.records);
}

// Every event but NeedMore, in order, as text; the reader is asked until it
// needs more after each piece.
std::vector<std::string> EventsOf(ListingFrameReader& reader,
                                  const std::vector<std::string>& pieces)
{
    std::vector<std::string> events;
    for (const std::string& piece : pieces) {
        reader.Feed(piece);
        for (int guard = 0; guard < 1000; ++guard) {
            const Event event = reader.Next();
            if (event == Event::NeedMore)
                break;
            if (event == Event::Record) {
                events.push_back(Show(reader.Record()));
                continue;
            }
            if (event == Event::End)
                events.push_back(Show(reader.End()));
            else if (event == Event::Exit)
                events.push_back("exit [" + reader.ExitMessage() + "]");
            else
                events.push_back(event == Event::Bound ? "bound" : "malformed");
            return events;
        }
    }
    return events;
}

std::vector<std::string> EventsOf(const std::string& stream,
                                  std::size_t maxRecords = ListingFrameReader::kMaxRecords,
                                  std::size_t maxBytes = ListingFrameReader::kMaxBytes)
{
    ListingFrameReader reader(maxRecords, maxBytes);
    return EventsOf(reader, {stream});
}

// The last event the reader gave for `stream` fed whole.
Event LastEvent(const std::string& stream, std::size_t maxRecords = ListingFrameReader::kMaxRecords,
                std::size_t maxBytes = ListingFrameReader::kMaxBytes)
{
    ListingFrameReader reader(maxRecords, maxBytes);
    reader.Feed(stream);
    Event event = reader.Next();
    while (event == Event::Record)
        event = reader.Next();
    return event;
}

ListingRecord Disk(const std::string& name)
{
    return ListingRecord{name, 0, "comment of " + name, 1, "C:\\" + name};
}

}  // namespace

TEST(ListingFrames, RequestsComeBackAsTheyWent)
{
    struct Case {
        const char* what;
        std::string server;
        std::uint32_t level;
        std::uint64_t limit;
        ListingRequest::Credentials credentials;
        std::string user, domain, password;
        KerberosUse kerberos;
        std::string fallbackAddress;
    };
    using C = ListingRequest::Credentials;
    const std::string bytes("p\0ss\xFF\x01word", 10);
    const Case cases[] = {
        {"the local computer, own choice", "", 2, 1000000, C::OwnChoice, "", "", "",
         KerberosUse::Desired, ""},
        {"anonymous at level 1", "fileserver", 1, 0, C::Anonymous, "", "", "", KerberosUse::Off,
         ""},
        {"a password login", "\\\\nas.example.org", 2, 7, C::Password, "alice", "WORKGROUP",
         "s3cret pass", KerberosUse::Required, ""},
        {"non-ASCII everywhere", "сервер-ファイル", 2, 1, C::Password, "Jürgen", "DOMÄNE",
         "pässwörd €", KerberosUse::Desired, ""},
        {"a password of any bytes", "10.0.0.1", 1, std::numeric_limits<std::uint64_t>::max(),
         C::Password, "bob", "", bytes, KerberosUse::Off, ""},
        {"a found machine with its address", "NAS", 2, 5, C::OwnChoice, "", "", "",
         KerberosUse::Desired, "fe80::9%veth0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListingRequest sent;
        sent.server = c.server;
        sent.level = c.level;
        sent.limit = c.limit;
        sent.credentials = c.credentials;
        sent.login.user = c.user;
        sent.login.domain = c.domain;
        sent.login.password.Assign(c.password);
        sent.login.kerberos = c.kerberos;
        sent.fallbackAddress = c.fallbackAddress;
        const std::string frame = EncodeRequest(sent);
        ASSERT_FALSE(frame.empty());
        EXPECT_EQ(frame[0], kFrameRequest);
        ListingRequest got;
        got.level = 99;
        ASSERT_TRUE(DecodeRequest(frame, got));
        EXPECT_EQ(got.server, c.server);
        EXPECT_EQ(got.level, c.level);
        EXPECT_EQ(got.limit, c.limit);
        EXPECT_EQ(got.credentials, c.credentials);
        EXPECT_EQ(got.login.user, c.user);
        EXPECT_EQ(got.login.domain, c.domain);
        EXPECT_EQ(std::string(got.login.password.view()), c.password);
        EXPECT_EQ(got.login.kerberos, c.kerberos);
        EXPECT_EQ(got.fallbackAddress, c.fallbackAddress);
    }
}

TEST(ListingFrames, RecordsEndsAndExitsComeBackAsTheyWent)
{
    const std::vector<ListingRecord> records = {
        {std::nullopt, 0, std::nullopt, 0, std::nullopt},
        {"", 1, "", 0, ""},
        {"IPC$", 0x80000003u, "IPC Service (Samba 4.17)", 0xFFFFFFFFu, std::nullopt},
        {"Données", 0, "Партнёр — 共有", 42, "C:\\Daten\\Ü"},
        {std::string("nul\0inside", 10), 3, std::string(70000, 'r'), 5, "/srv"},
    };
    std::vector<ListingEnd> ends;
    for (int cause = 0; cause <= int(ShareCause::Unknown); ++cause) {
        ListingEnd end;
        end.status = cause == 0 ? 0 : 1000u + std::uint32_t(cause);
        end.cause = ShareCause(cause);
        end.ntStatus = cause % 2 ? "NT_STATUS_LOGON_FAILURE" : "";
        end.detail = cause % 3 ? "détail " + std::to_string(cause) : "";
        end.atConnect = cause % 2 == 0;
        end.refusedByCall = cause % 4 < 2;
        end.reason = "reason " + std::to_string(cause);
        end.credentials = ShareCredentials(cause % 3);
        end.records = cause == 1 ? std::numeric_limits<std::uint64_t>::max() : std::uint64_t(cause);
        ends.push_back(end);
    }
    for (const ListingRecord& r : records) {
        SCOPED_TRACE(Show(r));
        EXPECT_EQ(EventsOf(EncodeRecord(r)), std::vector<std::string>{Show(r)});
    }
    for (const ListingEnd& e : ends) {
        SCOPED_TRACE(Show(e));
        EXPECT_EQ(EventsOf(EncodeEnd(e)), std::vector<std::string>{Show(e)});
    }
    for (const std::string& message : {std::string(), std::string("Could not determine network "
                                                                  "interfaces\nlast line\n")}) {
        EXPECT_EQ(EventsOf(EncodeExit(message)),
                  std::vector<std::string>{"exit [" + message + "]"});
    }
}

TEST(ListingFrames, RecordFrameLayoutIsTagLengthAndLittleEndianFields)
{
    // Null netname, type 0x80000003, empty remark, 0x01020304 uses, path "C:".
    std::string payload;
    PutU32(payload, 0xFFFFFFFFu);
    PutU32(payload, 0x80000003u);
    PutText(payload, "");
    PutU32(payload, 0x01020304u);
    PutText(payload, "C:");
    EXPECT_EQ(EncodeRecord({std::nullopt, 0x80000003u, "", 0x01020304u, "C:"}),
              RawFrame(kFrameRecord, payload));
    // Fields after the known ones are skipped.
    EXPECT_EQ(EventsOf(RawFrame(kFrameRecord, payload + "later field")),
              std::vector<std::string>{"record null 2147483651 \"\" 16909060 \"C:\""});
}

TEST(ListingFrames, ReaderGivesTheSameEventsForEverySplit)
{
    std::string stream;
    for (const char* name : {"a", "", "Ünïcode", "last"})
        stream += EncodeRecord(Disk(name));
    stream += EncodeRecord({std::nullopt, 1, std::nullopt, 0, std::nullopt});
    ListingEnd end;
    end.records = 5;
    end.reason = "ok";
    stream += EncodeEnd(end);
    const std::vector<std::string> whole = EventsOf(stream);
    ASSERT_EQ(whole.size(), 6u);
    EXPECT_EQ(whole.back(), Show(end));

    // One byte at a time.
    std::vector<std::string> bytes;
    for (const char c : stream)
        bytes.emplace_back(1, c);
    ListingFrameReader byteReader;
    EXPECT_EQ(EventsOf(byteReader, bytes), whole);
    // Every cut into two pieces, and pieces of every size.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        ListingFrameReader reader;
        ASSERT_EQ(EventsOf(reader, {stream.substr(0, cut), stream.substr(cut)}), whole)
            << "cut at " << cut;
    }
    for (std::size_t size = 2; size < stream.size(); ++size) {
        std::vector<std::string> pieces;
        for (std::size_t at = 0; at < stream.size(); at += size)
            pieces.push_back(stream.substr(at, size));
        ListingFrameReader reader;
        ASSERT_EQ(EventsOf(reader, pieces), whole) << "pieces of " << size;
    }
}

TEST(ListingFrames, NothingIsReadAfterTheLastEvent)
{
    ListingEnd end;
    const std::string after = EncodeRecord(Disk("after"));
    const struct {
        std::string stream;
        Event last;
    } cases[] = {
        {EncodeEnd(end), Event::End},
        {EncodeExit("bye"), Event::Exit},
        {EncodeRecord(Disk("x")) + EncodeRecord(Disk("y")), Event::Bound},  // one record allowed
        {"?garbage", Event::Malformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.last));
        ListingFrameReader reader(1);
        // Whatever follows in the same piece or later is not read.
        reader.Feed(c.stream + after);
        Event event = reader.Next();
        std::size_t records = 0;
        while (event == Event::Record) {
            ++records;
            event = reader.Next();
        }
        EXPECT_EQ(event, c.last);
        reader.Feed(after + EncodeEnd(end));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(reader.Next(), c.last);
        EXPECT_EQ(reader.Records(), records);
    }
}

TEST(ListingFrames, ExactlyMaxRecordsPassThenTheNextRecordIsBound)
{
    for (const std::size_t maxRecords : {std::size_t(0), std::size_t(1), std::size_t(3)}) {
        SCOPED_TRACE(maxRecords);
        std::string exact;
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < maxRecords; ++i) {
            const std::string name = std::string("s").append(std::to_string(i));
            exact += EncodeRecord(Disk(name));
            expected.push_back(Show(Disk(name)));
        }
        ListingEnd end;
        end.records = maxRecords;
        // The end frame after the last record allowed is read.
        std::vector<std::string> whole = expected;
        whole.push_back(Show(end));
        EXPECT_EQ(EventsOf(exact + EncodeEnd(end), maxRecords), whole);
        // One record more is the bound, as soon as its header is there.
        std::vector<std::string> bounded = expected;
        bounded.push_back("bound");
        const std::string extra = EncodeRecord(Disk("one too many"));
        EXPECT_EQ(EventsOf(exact + extra.substr(0, 5), maxRecords), bounded);
        ListingFrameReader reader(maxRecords);
        EventsOf(reader, {exact + extra + EncodeEnd(end)});
        EXPECT_EQ(reader.Records(), maxRecords);
    }
}

TEST(ListingFrames, ARecordPastTheByteBoundIsRefusedBeforeItsPayload)
{
    const std::string first = EncodeRecord(Disk("first"));
    const std::string second = EncodeRecord(Disk("second"));
    const std::size_t both = first.size() + second.size();
    const struct {
        std::size_t maxBytes;
        std::size_t records;  // read before the bound, or before the end
        bool bound;
    } cases[] = {
        {both, 2, false},     // the second record ends exactly at the bound
        {both - 1, 1, true},  // one byte short: the second is refused whole
        {first.size(), 1, true}, {first.size() - 1, 0, true}, {0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxBytes);
        std::vector<std::string> expected;
        if (c.records > 0)
            expected.push_back(Show(Disk("first")));
        if (c.records > 1)
            expected.push_back(Show(Disk("second")));
        expected.push_back(c.bound ? "bound" : Show(ListingEnd()));
        EXPECT_EQ(EventsOf(first + second + EncodeEnd(ListingEnd()), 100, c.maxBytes), expected);
    }

    // A record announced past the bound: the bound comes with its header,
    // the payload is never waited for, and the records before it stand.
    ListingFrameReader reader(100, 4096);
    reader.Feed(first);
    EXPECT_EQ(reader.Next(), Event::Record);
    std::string header(1, kFrameRecord);
    PutU32(header, 0xFFFFFFF0u);
    reader.Feed(header);
    EXPECT_EQ(reader.Next(), Event::Bound);
    EXPECT_EQ(reader.Records(), 1u);
    EXPECT_EQ(Show(reader.Record()), Show(Disk("first")));
}

TEST(ListingFrames, MalformedAnswersStopTheReader)
{
    // A record whose last text, the path, announces more bytes than follow.
    std::string longText;
    PutU32(longText, 0xFFFFFFFFu);
    PutU32(longText, 0);
    PutU32(longText, 0xFFFFFFFFu);
    PutU32(longText, 0);
    PutU32(longText, 5);
    longText += "abc";
    std::string longExit;
    PutU32(longExit, 4);
    longExit += "bye";
    std::string nullExit;
    PutU32(nullExit, 0xFFFFFFFFu);
    const std::string end = EndPayload(0, 0);
    const struct {
        const char* what;
        std::string stream;
    } cases[] = {
        {"unknown tag", RawFrame('Z', "")},
        {"a request where answers go", EncodeRequest(ListingRequest())},
        {"a NUL byte", std::string(1, '\0')},
        {"unknown tag after a record", EncodeRecord(Disk("ok")) + "Z"},
        {"a text length past the payload", RawFrame(kFrameRecord, longText)},
        {"an exit text past the payload", RawFrame(kFrameExit, longExit)},
        {"a record cut short", RawFrame(kFrameRecord, std::string(6, '\0'))},
        {"an empty record", RawFrame(kFrameRecord, "")},
        {"a cause past the last",
         RawFrame(kFrameEnd, EndPayload(std::uint8_t(ShareCause::Unknown) + 1, 0))},
        {"a cause byte of 255", RawFrame(kFrameEnd, EndPayload(0xFF, 0))},
        {"credentials past the last",
         RawFrame(kFrameEnd, EndPayload(0, std::uint8_t(ShareCredentials::Password) + 1))},
        {"an end frame cut short", RawFrame(kFrameEnd, end.substr(0, end.size() - 1))},
        {"an exit frame with no text", RawFrame(kFrameExit, nullExit)},
        {"an end frame announced past 64 KiB, its header alone",
         RawFrame(kFrameEnd, std::string(kMaxRequestBytes + 1, 'x')).substr(0, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> events = EventsOf(c.stream);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "malformed");
    }
    // The last cause and credentials are still read.
    EXPECT_EQ(LastEvent(RawFrame(kFrameEnd, EndPayload(std::uint8_t(ShareCause::Unknown),
                                                       std::uint8_t(ShareCredentials::Password)))),
              Event::End);
}

TEST(ListingFrames, DecodeRequestRefusesAnythingButOneWholeRequest)
{
    ListingRequest good;
    good.server = "host";
    good.credentials = ListingRequest::Credentials::Password;
    good.login.user = "alice";
    good.login.password.Assign("pw");
    good.fallbackAddress = "169.254.7.9";
    const std::string frame = EncodeRequest(good);
    const std::string payload = frame.substr(5);
    // Offsets in the payload: server text (4 + 4), level, limit, credentials,
    // then user, domain and password texts, then Kerberos, then the
    // fallback address text.
    const std::size_t levelAt = 8;
    const std::size_t credentialsAt = levelAt + 4 + 8;
    const std::size_t kerberosAt = payload.size() - 1 - 4 - good.fallbackAddress.size();
    const auto with = [&](std::size_t at, std::uint8_t value) {
        std::string p = payload;
        p[at] = char(value);
        return RawFrame(kFrameRequest, p);
    };
    std::string nullServer;
    PutU32(nullServer, 0xFFFFFFFFu);
    nullServer += payload.substr(8);
    std::string longer = frame;
    longer += 'x';
    const struct {
        const char* what;
        std::string frame;
    } cases[] = {
        {"level 3", with(levelAt, 3)},
        {"level 0", with(levelAt, 0)},
        {"credentials past the last", with(credentialsAt, 3)},
        {"Kerberos use past the last", with(kerberosAt, 3)},
        {"no server text", RawFrame(kFrameRequest, nullServer)},
        {"a record's tag", RawFrame(kFrameRecord, payload)},
        {"cut short", RawFrame(kFrameRequest, payload.substr(0, payload.size() - 1))},
        {"bytes after the frame", longer},
        {"the frame without its last byte", frame.substr(0, frame.size() - 1)},
        {"the header alone", frame.substr(0, 5)},
        {"less than a header", frame.substr(0, 3)},
        {"nothing", std::string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ListingRequest request;
        EXPECT_FALSE(DecodeRequest(c.frame, request));
    }
    // The table's frames differ from a good one only where they say.
    ListingRequest request;
    EXPECT_TRUE(DecodeRequest(with(levelAt, 1), request));
    EXPECT_EQ(request.level, 1u);
    EXPECT_TRUE(DecodeRequest(with(kerberosAt, std::uint8_t(KerberosUse::Required)), request));
    EXPECT_EQ(request.login.kerberos, KerberosUse::Required);
    // Fields after the known ones are skipped.
    EXPECT_TRUE(DecodeRequest(RawFrame(kFrameRequest, payload + "later"), request));
    EXPECT_EQ(request.login.user, "alice");
    EXPECT_EQ(std::string(request.login.password.view()), "pw");
    EXPECT_EQ(request.fallbackAddress, "169.254.7.9");
}
