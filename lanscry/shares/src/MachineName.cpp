// SPDX-License-Identifier: GPL-3.0-or-later
#include "shares/MachineName.h"

#include "common/Ascii.h"
#include "shares/Utf.h"

#include <iterator>

namespace {

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' ||
           c == 0x00A0 || c == 0x3000;
}

std::u16string_view Trim(std::u16string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool IsSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

bool IsDigits(std::u16string_view s)
{
    if (s.empty())
        return false;
    for (char16_t c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// "smb:" in any case.
bool HasSmbScheme(std::u16string_view s)
{
    return StartsWithFold(s, u"smb:");
}

// The host of "host", "host:port", "[address]", "[address]:port" or a bare
// IPv6 address; `port` gets the digits of the port, if one is named.
std::u16string_view HostOfAuthority(std::u16string_view authority,
                                    std::u16string_view* port = nullptr)
{
    authority = Trim(authority);
    if (!authority.empty() && authority.front() == u'[') {
        const std::size_t close = authority.find(u']');
        if (close == std::u16string_view::npos)
            return Trim(authority.substr(1));
        const std::u16string_view after = Trim(authority.substr(close + 1));
        if (port && after.size() > 1 && after.front() == u':' && IsDigits(after.substr(1)))
            *port = after.substr(1);
        return Trim(authority.substr(1, close - 1));
    }
    const std::size_t colon = authority.find(u':');
    if (colon != std::u16string_view::npos &&
        authority.find(u':', colon + 1) == std::u16string_view::npos &&
        IsDigits(authority.substr(colon + 1))) {
        if (port)
            *port = authority.substr(colon + 1);
        return Trim(authority.substr(0, colon));
    }
    return authority;
}

// A URL's host with its %HH escapes (UTF-8 bytes) decoded; a % that starts
// no escape stays.
std::u16string PercentDecoded(std::u16string_view host)
{
    if (host.find(u'%') == std::u16string_view::npos)
        return std::u16string(host);
    const std::string utf8 = Utf16ToUtf8(host);
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '%' && i + 2 < utf8.size() && HexValue(utf8[i + 1]) >= 0 &&
            HexValue(utf8[i + 2]) >= 0) {
            out += char(HexValue(utf8[i + 1]) * 16 + HexValue(utf8[i + 2]));
            i += 2;
        } else {
            out += utf8[i];
        }
    }
    return Utf8ToUtf16(out);
}

}  // namespace

namespace {

// The authority of `typed` (host and port, for a URL without its user), or
// the text itself where it has no prefix; `prefixed` says which.
std::u16string_view AuthorityOf(std::u16string_view typed, bool& url, bool& prefixed)
{
    std::u16string_view text = Trim(typed);
    url = HasSmbScheme(text);
    if (url)
        text.remove_prefix(4);
    std::size_t lead = 0;
    while (lead < text.size() && IsSeparator(text[lead]))
        ++lead;
    prefixed = url || lead > 0;
    if (!prefixed)
        return text;
    text.remove_prefix(lead);
    std::size_t end = 0;
    while (end < text.size() && !IsSeparator(text[end]) &&
           !(url && (text[end] == u'?' || text[end] == u'#')))
        ++end;
    std::u16string_view authority = text.substr(0, end);
    if (url) {
        const std::size_t at = authority.rfind(u'@');
        if (at != std::u16string_view::npos)
            authority.remove_prefix(at + 1);
    }
    return authority;
}

}  // namespace

std::u16string MachinePort(std::u16string_view typed)
{
    bool url = false;
    bool prefixed = false;
    const std::u16string_view authority = AuthorityOf(typed, url, prefixed);
    if (!prefixed && (authority.empty() || authority.front() != u'['))
        return {};
    std::u16string_view port;
    HostOfAuthority(authority, &port);
    return std::u16string(port);
}

namespace {

template <class Char> std::basic_string<Char> KeyOf(std::basic_string_view<Char> host)
{
    constexpr Char kLocal[] = {'.', 'l', 'o', 'c', 'a', 'l'};
    const std::basic_string_view<Char> local(kLocal, std::size(kLocal));
    if (!host.empty() && host.back() == Char('.'))
        host.remove_suffix(1);
    if (host.size() > local.size() && EndsWithFold(host, local))
        host.remove_suffix(local.size());
    return AsciiLower(host);
}

}  // namespace

std::string MachineKey(std::string_view host)
{
    return KeyOf(host);
}

std::u16string MachineKey(std::u16string_view host)
{
    return KeyOf(host);
}

bool MachinePortUsable(std::u16string_view typed)
{
    std::u16string port = MachinePort(typed);
    while (port.size() > 1 && port.front() == u'0')
        port.erase(0, 1);
    return port.empty() || port == u"445";
}

std::u16string MachineHost(std::u16string_view typed)
{
    bool url = false;
    bool prefixed = false;
    const std::u16string_view authority = AuthorityOf(typed, url, prefixed);
    if (!prefixed) {
        // No prefix: the text is the host; only brackets come off.
        if (!authority.empty() && authority.front() == u'[')
            return std::u16string(HostOfAuthority(authority));
        return std::u16string(authority);
    }
    if (url)
        return PercentDecoded(HostOfAuthority(authority));
    return std::u16string(HostOfAuthority(authority));
}
