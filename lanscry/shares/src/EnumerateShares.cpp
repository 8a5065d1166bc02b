// SPDX-License-Identifier: GPL-3.0-or-later
#include "shares/EnumerateShares.h"

#include "common/Ascii.h"
#include "shares/MachineName.h"
#include "shares/Utf.h"

#include <cstring>

namespace {

std::u16string TextOf(const char* utf8)
{
    return utf8 ? Utf8ToUtf16(std::string_view(utf8, std::strlen(utf8))) : std::u16string();
}

}  // namespace

ShareListing EnumerateShareInfos(ShareSource& source, const std::u16string& server,
                                 const ShareInfoVisitor& visit, std::size_t limit)
{
    ShareListing listing;
    std::uint32_t resume = 0;
    for (;;) {
        const ShareInfo2* buffer = nullptr;
        std::uint32_t read = 0;
        std::uint32_t total = 0;
        const std::uint32_t resumeBefore = resume;
        const std::uint32_t status = source.NetShareEnum(server, &buffer, &read, &total, &resume);
        listing.status = status;
        if (status != NERR_Success && status != ERROR_MORE_DATA) {
            const ShareFailure failure = source.LastFailure();
            listing.cause = failure.cause == ShareCause::None ? ShareCause::Unknown : failure.cause;
            listing.ntStatus = failure.ntStatus;
            listing.detail = failure.detail;
            listing.refusedByCall = failure.refusedByCall;
            return listing;
        }
        const bool delivered = buffer && read > 0;
        bool bounded = false;
        for (std::uint32_t i = 0; buffer && i < read; ++i) {
            if (listing.records == limit) {
                bounded = true;
                break;
            }
            visit(buffer[i]);
            ++listing.records;
        }
        if (buffer)
            source.NetApiBufferFree(buffer);
        if (bounded || (status == ERROR_MORE_DATA && listing.records == limit)) {
            listing.cause = ShareCause::TooManyShares;
            return listing;
        }
        if (status != ERROR_MORE_DATA)
            return listing;
        // "More data" that brought no record or left the resume handle where
        // it was can only be answered the same way again: asking once more
        // would never end. The server said there was more, so the list is
        // not whole.
        if (!delivered || resume == resumeBefore) {
            listing.cause = ShareCause::Unknown;
            return listing;
        }
    }
}

bool FallsBackToLevel1(const ShareListing& level2)
{
    return level2.records == 0 &&
           (level2.refusedByCall || level2.cause == ShareCause::ClientFailed);
}

ShareListing EnumerateShares(ShareSource& source, const std::u16string& server,
                             const ShareReceiver& receive, std::size_t limit, ShareLevels levels)
{
    std::uint32_t level = levels == ShareLevels::Level1 ? 1 : 2;
    const auto attempt = [&] {
        return EnumerateShareInfos(
            source, server,
            [&](const ShareInfo2& info) {
                auto item = std::make_unique<ShareItem>();
                item->shareName = TextOf(info.netname);
                item->shareType = info.type;
                item->level = level;
                if (level >= 2) {
                    item->currentUses = info.currentUses;
                    item->sharePath = TextOf(info.path);
                }
                item->shareComment = TextOf(info.remark);
                receive(std::move(item));
            },
            limit);
    };
    ShareListing listing;
    if (!MachinePortUsable(server)) {
        listing.status = kErrorInvalidParameter;
        listing.cause = ShareCause::PortNotSupported;
        listing.detail = "port " + Utf16ToUtf8(MachinePort(server));
        return listing;
    }
    if (!source.SelectLevel(level)) {
        listing.status = kErrorInvalidLevel;
        listing.cause = ShareCause::Unknown;
        listing.level = level;
        source.SelectLevel(2);
        return listing;
    }
    listing = attempt();
    listing.level = level;
    if (levels == ShareLevels::Auto && FallsBackToLevel1(listing) && source.SelectLevel(1)) {
        const ShareCause because =
            listing.refusedByCall ? ShareCause::AccessDenied : ShareCause::ClientFailed;
        level = 1;
        listing = attempt();
        listing.level = 1;
        listing.levelOneBecause = because;
    }
    if (level != 2)
        source.SelectLevel(2);
    return listing;
}

bool WasRefused(const ShareListing& listing)
{
    return listing.records == 0 && IsRefusal(listing.cause);
}

std::u16string ShareListingText(const ShareListing& listing)
{
    if (listing.Whole() && listing.records > 0 && listing.levelOneBecause != ShareCause::None)
        return ShareLevelOneText(listing.levelOneBecause) + u".";
    if (listing.Whole())
        return listing.records == 0 ? u"No shares" : u"";
    std::u16string text = listing.records == 0 ? u"No shares: " : u"The list is incomplete: ";
    text += ShareCauseText(listing.cause);
    if (!listing.detail.empty())
        text += u" (" + Utf8ToUtf16(listing.detail) + u")";
    if (listing.cause == ShareCause::Unknown) {
        const std::string status = std::to_string(listing.status);
        text += u" (status " + std::u16string(status.begin(), status.end()) + u")";
    }
    return text + u".";
}

std::u16string QueryComputerName(ShareSource& source)
{
    std::string host;
    if (!source.HostName(host))
        return {};
    return AsciiUpper(Utf8ToUtf16(host));
}
