// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: what a hostile server can make the platform hand back, as a
// script of batches behind the ShareSource interface: any status, any number
// of records, null or long texts of any bytes, any type codes and counts,
// any resume handles. Checks that exactly the records of the batches up to
// the first failure, final batch or "more data" batch without progress
// arrive, in order, with every text well-formed UTF-16 that
// equals the UTF-8 it came from where that was valid; that every buffer
// handed out is released once and nothing else is released; and that the
// derived column values agree with the type table.
#include "FuzzTarget.h"

#include "ByteReader.h"
#include "shares/EnumerateShares.h"
#include "testsupport/ScriptedShareSource.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kStatusChoices[] = {0, 234, 234, 5, 53, 1722, 2114, 0xC0000022u};

std::optional<std::string> ReadText(ByteReader& in)
{
    const std::uint8_t len = in.U8();
    if (len == 0xFF)
        return std::nullopt;  // the server supplied none
    if (len == 0xFE) {
        // A long text: up to 16 KiB of one byte, then what follows (the
        // hostile tests take megabytes).
        const std::size_t n = (std::size_t)(in.U16() & 0x3FFF) + 1;
        std::string text(n, (char)in.U8());
        text += in.Bytes(in.U8());
        return text;
    }
    return std::string(in.Bytes(len));
}

std::vector<ScriptedAnswer> ReadScript(ByteReader& in)
{
    std::vector<ScriptedAnswer> script;
    while (!in.Empty()) {
        ScriptedAnswer batch;
        const std::uint8_t sel = in.U8();
        batch.status = (sel & 0x80) ? in.U32() : kStatusChoices[sel & 7];
        batch.resumeAfter = in.U32();
        // Records beyond the input's end are all null texts and zeros.
        const std::uint32_t count = (sel & 0x40) ? (in.U16() & 0x3FF) : (in.U8() & 0x0F);
        for (std::uint32_t i = 0; i < count; ++i) {
            ScriptedRecord r;
            if (!in.Empty()) {
                r.netname = ReadText(in);
                r.type = in.U32();
                r.remark = ReadText(in);
                r.currentUses = in.U32();
                r.path = ReadText(in);
            }
            batch.records.push_back(std::move(r));
        }
        script.push_back(std::move(batch));
    }
    return script;
}

// Strict UTF-8 validity (no overlong forms, surrogates or values past
// U+10FFFF), written apart from the converter under test.
bool ValidUtf8(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = (unsigned char)s[i];
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + (std::size_t)len > s.size())
            return false;
        std::uint32_t cp = len == 1 ? c : (c & (0x7F >> len));
        for (int k = 1; k < len; ++k) {
            const auto d = (unsigned char)s[i + (std::size_t)k];
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        const std::uint32_t min[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < min[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += (std::size_t)len;
    }
    return true;
}

// UTF-16 back to UTF-8; false on a lone surrogate.
bool ToUtf8(const std::u16string& s, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF)
                return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00u);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;
        }
        if (cp < 0x80) {
            out += (char)cp;
        } else if (cp < 0x800) {
            out += (char)(0xC0 | (cp >> 6));
            out += (char)(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += (char)(0xE0 | (cp >> 12));
            out += (char)(0x80 | ((cp >> 6) & 0x3F));
            out += (char)(0x80 | (cp & 0x3F));
        } else {
            out += (char)(0xF0 | (cp >> 18));
            out += (char)(0x80 | ((cp >> 12) & 0x3F));
            out += (char)(0x80 | ((cp >> 6) & 0x3F));
            out += (char)(0x80 | (cp & 0x3F));
        }
    }
    return true;
}

void CheckText(const std::optional<std::string>& sent, const std::u16string& got)
{
    std::string back;
    FUZZ_CHECK(ToUtf8(got, back));
    if (!sent) {
        FUZZ_CHECK(got.empty());
        return;
    }
    // The platform's texts end at their first NUL.
    const std::string text(sent->c_str());
    if (ValidUtf8(text))
        FUZZ_CHECK(back == text);
    else
        FUZZ_CHECK(got.size() <= text.size() && got.find(u'\uFFFD') != std::u16string::npos);
}

void CheckColumns(const ShareItem& item)
{
    const int image = ShareImageIndex(item.shareType);
    const std::u16string text = ShareTypeText(item.shareType);
    const std::uint32_t kind = item.shareType & 0x7FFFFFFFu;
    if (kind <= 3) {
        FUZZ_CHECK(image == (int)(kind * 2 + (item.shareType >> 31)));
        FUZZ_CHECK(text != u"Unknown");
    } else {
        FUZZ_CHECK(image == 8);
        FUZZ_CHECK(text == u"Unknown");
    }
    const std::u16string users = UsersText(item.currentUses);
    std::string digits(users.begin(), users.end());
    FUZZ_CHECK(!digits.empty() && digits.size() <= 11);
    FUZZ_CHECK(std::to_string((std::int32_t)item.currentUses) == digits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ByteReader in(data, size);
    const std::vector<ScriptedAnswer> script = ReadScript(in);

    // The records expected: batches in order up to the first failure, the
    // first final (status 0) batch, or the first "more data" batch that
    // brought no record or left the resume handle unchanged (asking again
    // could go on for ever).
    std::vector<const ScriptedRecord*> expected;
    int goodBatches = 0;
    std::uint32_t resume = 0;
    for (const ScriptedAnswer& batch : script) {
        if (batch.status != NERR_Success && batch.status != ERROR_MORE_DATA)
            break;
        ++goodBatches;
        for (const ScriptedRecord& r : batch.records)
            expected.push_back(&r);
        if (batch.status == NERR_Success || batch.records.empty() || batch.resumeAfter == resume)
            break;
        resume = batch.resumeAfter;
    }

    // The server side of the script; calls past its end fail as an
    // unreachable machine would.
    ScriptedShareSource source(script);
    std::vector<std::unique_ptr<ShareItem>> got;
    EnumerateShares(source, u"server", [&](std::unique_ptr<ShareItem> item) {
        FUZZ_CHECK(item != nullptr);
        got.push_back(std::move(item));
    });
    // Each batch released once, before the next call; the resume handle
    // passed on as the last batch left it.
    FUZZ_CHECK(source.releasedBeforeEveryCall());
    FUZZ_CHECK(source.outstanding() == 0);
    FUZZ_CHECK(source.badFrees == 0);
    FUZZ_CHECK(source.frees == goodBatches);
    for (std::size_t i = 0; i < source.calls.size(); ++i)
        FUZZ_CHECK(source.calls[i].resumeIn == (i == 0 ? 0 : script[i - 1].resumeAfter));
    FUZZ_CHECK(got.size() == expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        const ShareItem& item = *got[i];
        const ScriptedRecord& r = *expected[i];
        CheckText(r.netname, item.shareName);
        CheckText(r.remark, item.shareComment);
        CheckText(r.path, item.sharePath);
        FUZZ_CHECK(item.shareType == r.type);
        FUZZ_CHECK(item.currentUses == r.currentUses);
        CheckColumns(item);
    }
    return 0;
}
