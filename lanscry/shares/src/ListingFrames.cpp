// SPDX-License-Identifier: GPL-3.0-or-later
#include "shares/ListingFrames.h"

#include <cstring>

namespace {

constexpr std::uint32_t kNoText = 0xFFFFFFFFu;
constexpr std::size_t kHeaderBytes = 5;

void PutU8(std::string& out, std::uint8_t value)
{
    out.push_back(char(value));
}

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

void PutOptionalText(std::string& out, const std::optional<std::string>& text)
{
    if (text)
        PutText(out, *text);
    else
        PutU32(out, kNoText);
}

std::string Frame(char tag, std::string_view payload)
{
    std::string frame;
    frame.reserve(kHeaderBytes + payload.size());
    frame.push_back(tag);
    PutU32(frame, std::uint32_t(payload.size()));
    frame.append(payload);
    return frame;
}

// Reads a payload front to back; once a read runs past the end, every later
// read fails too.
class PayloadReader {
public:
    explicit PayloadReader(std::string_view payload) : m_rest(payload) {}

    bool U8(std::uint8_t& value)
    {
        std::uint64_t wide = 0;
        if (!Bytes(1, wide))
            return false;
        value = std::uint8_t(wide);
        return true;
    }
    bool U32(std::uint32_t& value)
    {
        std::uint64_t wide = 0;
        if (!Bytes(4, wide))
            return false;
        value = std::uint32_t(wide);
        return true;
    }
    bool U64(std::uint64_t& value) { return Bytes(8, value); }
    bool OptionalText(std::optional<std::string>& text)
    {
        std::uint32_t size = 0;
        if (!U32(size))
            return false;
        if (size == kNoText) {
            text.reset();
            return true;
        }
        if (size > m_rest.size())
            return Fail();
        text.emplace(m_rest.substr(0, size));
        m_rest.remove_prefix(size);
        return true;
    }
    bool Text(std::string& text)
    {
        std::optional<std::string> read;
        if (!OptionalText(read) || !read)
            return Fail();
        text = std::move(*read);
        return true;
    }

private:
    bool Bytes(std::size_t count, std::uint64_t& value)
    {
        if (m_failed || m_rest.size() < count)
            return Fail();
        value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value |= std::uint64_t(std::uint8_t(m_rest[i])) << (8 * i);
        m_rest.remove_prefix(count);
        return true;
    }
    bool Fail()
    {
        m_failed = true;
        return false;
    }

    std::string_view m_rest;
    bool m_failed = false;
};

// The highest value of each enumeration that a frame may carry.
constexpr std::uint8_t kLastCause = std::uint8_t(ShareCause::Unknown);
constexpr std::uint8_t kLastCredentials = std::uint8_t(ShareCredentials::Password);
constexpr std::uint8_t kLastRequestCredentials =
    std::uint8_t(ListingRequest::Credentials::Password);
constexpr std::uint8_t kLastKerberosUse = std::uint8_t(KerberosUse::Required);

}  // namespace

std::string EncodeRequest(const ListingRequest& request)
{
    std::string payload;
    PutText(payload, request.server);
    PutU32(payload, request.level);
    PutU64(payload, request.limit);
    PutU8(payload, std::uint8_t(request.credentials));
    PutText(payload, request.login.user);
    PutText(payload, request.login.domain);
    PutText(payload, request.login.password.view());
    PutU8(payload, std::uint8_t(request.login.kerberos));
    PutText(payload, request.fallbackAddress);
    std::string frame = Frame(kFrameRequest, payload);
    WipeString(payload);
    return frame;
}

bool DecodeRequest(std::string_view frame, ListingRequest& request)
{
    if (frame.size() < kHeaderBytes || frame[0] != kFrameRequest)
        return false;
    std::uint32_t size = 0;
    PayloadReader header(frame.substr(1, 4));
    if (!header.U32(size) || size != frame.size() - kHeaderBytes)
        return false;
    PayloadReader in(frame.substr(kHeaderBytes));
    std::uint8_t credentials = 0;
    std::uint8_t kerberos = 0;
    std::string password;
    const bool read = in.Text(request.server) && in.U32(request.level) && in.U64(request.limit) &&
                      in.U8(credentials) && in.Text(request.login.user) &&
                      in.Text(request.login.domain) && in.Text(password) && in.U8(kerberos) &&
                      in.Text(request.fallbackAddress);
    request.login.password.Assign(password);
    WipeString(password);
    if (!read || credentials > kLastRequestCredentials || kerberos > kLastKerberosUse ||
        (request.level != 1 && request.level != 2))
        return false;
    request.credentials = ListingRequest::Credentials(credentials);
    request.login.kerberos = KerberosUse(kerberos);
    return true;
}

std::string EncodeRecord(const ListingRecord& record)
{
    std::string payload;
    PutOptionalText(payload, record.netname);
    PutU32(payload, record.type);
    PutOptionalText(payload, record.remark);
    PutU32(payload, record.currentUses);
    PutOptionalText(payload, record.path);
    return Frame(kFrameRecord, payload);
}

std::string EncodeEnd(const ListingEnd& end)
{
    std::string payload;
    PutU32(payload, end.status);
    PutU8(payload, std::uint8_t(end.cause));
    PutText(payload, end.ntStatus);
    PutText(payload, end.detail);
    PutU8(payload, std::uint8_t((end.atConnect ? 1 : 0) | (end.refusedByCall ? 2 : 0)));
    PutText(payload, end.reason);
    PutU8(payload, std::uint8_t(end.credentials));
    PutU64(payload, end.records);
    return Frame(kFrameEnd, payload);
}

std::string EncodeExit(std::string_view message)
{
    std::string payload;
    PutText(payload, message);
    return Frame(kFrameExit, payload);
}

ListingFrameReader::ListingFrameReader(std::size_t maxRecords, std::size_t maxBytes)
    : m_maxRecords(maxRecords), m_maxBytes(maxBytes)
{
}

void ListingFrameReader::Feed(std::string_view bytes)
{
    if (m_final)
        return;
    // Drop what was read before appending, so the buffer holds at most one
    // frame and a feed's worth.
    if (m_offset > 0) {
        m_buffer.erase(0, m_offset);
        m_offset = 0;
    }
    m_buffer.append(bytes);
}

ListingFrameReader::Event ListingFrameReader::Stop(Event event)
{
    m_final = event;
    std::string().swap(m_buffer);
    m_offset = 0;
    return event;
}

ListingFrameReader::Event ListingFrameReader::Next()
{
    if (m_final)
        return *m_final;
    const std::string_view pending = std::string_view(m_buffer).substr(m_offset);
    if (pending.empty())
        return Event::NeedMore;
    const char tag = pending[0];
    if (tag != kFrameRecord && tag != kFrameEnd && tag != kFrameExit)
        return Stop(Event::Malformed);
    if (pending.size() < kHeaderBytes)
        return Event::NeedMore;
    std::uint32_t size = 0;
    PayloadReader header(pending.substr(1, 4));
    header.U32(size);
    // Checked before the payload arrives: a frame announced past the bound
    // is never buffered.
    const std::size_t frameBytes = kHeaderBytes + std::size_t(size);
    if (tag == kFrameRecord &&
        (m_records >= m_maxRecords || frameBytes > m_maxBytes - std::min(m_bytes, m_maxBytes)))
        return Stop(Event::Bound);
    if (tag != kFrameRecord && size > kMaxRequestBytes)
        return Stop(Event::Malformed);
    if (pending.size() < frameBytes)
        return Event::NeedMore;
    PayloadReader in(pending.substr(kHeaderBytes, size));
    m_offset += frameBytes;
    m_bytes += frameBytes;
    if (tag == kFrameRecord) {
        ListingRecord record;
        if (!in.OptionalText(record.netname) || !in.U32(record.type) ||
            !in.OptionalText(record.remark) || !in.U32(record.currentUses) ||
            !in.OptionalText(record.path))
            return Stop(Event::Malformed);
        m_record = std::move(record);
        ++m_records;
        return Event::Record;
    }
    if (tag == kFrameExit) {
        if (!in.Text(m_exit))
            return Stop(Event::Malformed);
        return Stop(Event::Exit);
    }
    ListingEnd end;
    std::uint8_t cause = 0;
    std::uint8_t flags = 0;
    std::uint8_t credentials = 0;
    if (!in.U32(end.status) || !in.U8(cause) || !in.Text(end.ntStatus) || !in.Text(end.detail) ||
        !in.U8(flags) || !in.Text(end.reason) || !in.U8(credentials) || !in.U64(end.records) ||
        cause > kLastCause || credentials > kLastCredentials)
        return Stop(Event::Malformed);
    end.cause = ShareCause(cause);
    end.atConnect = (flags & 1) != 0;
    end.refusedByCall = (flags & 2) != 0;
    end.credentials = ShareCredentials(credentials);
    m_end = std::move(end);
    return Stop(Event::End);
}
