/*
 * Reads a machine's shares batch by batch from a ShareSource, hands each one on as a ShareItem
 * with its texts in UTF-16, and turns the source's host name into a computer name.
 */
#include "shares/EnumerateShares.h"

#include "shares/Utf.h"

#include <cstring>

namespace {

std::u16string TextOf(const char* utf8)
{
    return utf8 ? Utf8ToUtf16(std::string_view(utf8, std::strlen(utf8))) : std::u16string();
}

}  // namespace

void EnumerateShares(ShareSource& source, const std::u16string& server,
                     const ShareReceiver& receive)
{
    // 0 asks for the start of the list; the source stores its place here, and the next round
    // passes it back.
    std::uint32_t resume = 0;
    for (;;) {
        const ShareInfo2* buffer = nullptr;
        std::uint32_t read = 0;
        std::uint32_t total = 0;
        const std::uint32_t status = source.NetShareEnum(server, &buffer, &read, &total, &resume);
        if (status != NERR_Success && status != ERROR_MORE_DATA)
            return;
        for (std::uint32_t i = 0; buffer && i < read; ++i) {
            const ShareInfo2& info = buffer[i];
            auto item = std::make_unique<ShareItem>();
            item->shareName = TextOf(info.netname);
            item->shareType = info.type;
            item->currentUses = info.currentUses;
            item->sharePath = TextOf(info.path);
            item->shareComment = TextOf(info.remark);
            receive(std::move(item));
        }
        // The items hold their own copies of the texts by now, so the batch is released before the
        // next call.
        if (buffer)
            source.NetApiBufferFree(buffer);
        if (status != ERROR_MORE_DATA)
            return;
    }
}

std::u16string QueryComputerName(ShareSource& source)
{
    std::string host;
    if (!source.HostName(host))
        return {};
    std::u16string name = Utf8ToUtf16(host);
    // Only a-z changes: "nas-é1" becomes "NAS-é1".
    for (char16_t& c : name)
        if (c >= u'a' && c <= u'z')
            c = (char16_t)(c - u'a' + u'A');
    return name;
}
