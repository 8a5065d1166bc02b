// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/TolerantXml.h"

#include <cstdint>

namespace {

// Parses a small, bounded subset of XML into a tree of XmlElement, and escapes text for writing
// XML. ParseTolerantXml checks the size, drops a byte order mark and hands the input to a Reader,
// which walks it once from front to back by recursive descent. The tree keeps local names, text
// and children; attributes are checked for form and dropped, and namespaces are not resolved. Any
// error ends the whole parse with nullopt, so callers never see a partial tree. Child and Find
// then look elements up by local name.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Every byte from 0x80 up counts as part of a name, so UTF-8 names pass without being decoded. The
// first character has no stricter rule: "1a" is taken as a name.
bool IsNameChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == ':';
}

// Writes one code point as one to four bytes. U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 |
// 0x02, 0x80 | 0x2C, which is E2 82 AC. The caller must keep `cp` within 0x10FFFF and out of the
// surrogates, as Reference does.
void AppendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// A cursor over the input, good for one Document call. The methods share m_pos and move it forward
// only; after a false it is not put back, so a failure must be passed up, not retried another way.
// The input is viewed, not copied, and must outlive the reader.
class Reader {
public:
    explicit Reader(std::string_view in) : m_in(in) {}

    std::optional<XmlElement> Document()
    {
        if (!Misc())
            return std::nullopt;
        if (!At("<"))
            return std::nullopt;
        XmlElement root;
        if (!Element(root, 1))
            return std::nullopt;
        if (!Misc() || m_pos != m_in.size())
            return std::nullopt;
        return root;
    }

private:
    // Near the end of the input substr yields fewer bytes and the comparison is simply false.
    // m_pos must never pass the end, or substr would throw.
    bool At(std::string_view s) const { return m_in.substr(m_pos, s.size()) == s; }

    void SkipSpace()
    {
        while (m_pos < m_in.size() && IsSpace(m_in[m_pos]))
            ++m_pos;
    }

    // Skips past the next `end`; false when there is none.
    bool SkipPast(std::string_view end)
    {
        const std::size_t at = m_in.find(end, m_pos);
        if (at == std::string_view::npos)
            return false;
        m_pos = at + end.size();
        return true;
    }

    // Blanks, comments and processing instructions outside the root. A
    // DOCTYPE (or any other declaration) is refused.
    bool Misc()
    {
        for (;;) {
            SkipSpace();
            if (At("<?")) {
                if (!SkipPast("?>"))
                    return false;
            } else if (At("<!--")) {
                // Stepping over the opening first keeps its dashes from serving as the close:
                // "<!-->" does not end a comment.
                m_pos += 4;
                if (!SkipPast("-->"))
                    return false;
            } else if (At("<!")) {
                return false;
            } else {
                return true;
            }
        }
    }

    std::string_view Name()
    {
        const std::size_t start = m_pos;
        while (m_pos < m_in.size() && IsNameChar(m_in[m_pos]))
            ++m_pos;
        return m_in.substr(start, m_pos - start);
    }

    // The prefix is cut without looking up its namespace: "a:Name" and "b:Name" both become
    // "Name".
    static std::string LocalName(std::string_view qname)
    {
        const std::size_t colon = qname.rfind(':');
        return std::string(colon == std::string_view::npos ? qname : qname.substr(colon + 1));
    }

    // One reference after '&', appended to `out`.
    bool Reference(std::string& out)
    {
        // The length limit also stops a stray '&' from pairing with a distant ';'.
        const std::size_t semi = m_in.find(';', m_pos);
        if (semi == std::string_view::npos || semi - m_pos > 12)
            return false;
        const std::string_view ref = m_in.substr(m_pos, semi - m_pos);
        m_pos = semi + 1;
        if (ref == "lt")
            out += '<';
        else if (ref == "gt")
            out += '>';
        else if (ref == "amp")
            out += '&';
        else if (ref == "quot")
            out += '"';
        else if (ref == "apos")
            out += '\'';
        else if (ref.size() >= 2 && ref[0] == '#') {
            std::uint32_t cp = 0;
            const bool hex = ref[1] == 'x';
            const std::string_view digits = ref.substr(hex ? 2 : 1);
            if (digits.empty())
                return false;
            for (char c : digits) {
                unsigned d;
                if (c >= '0' && c <= '9')
                    d = unsigned(c - '0');
                else if (hex && c >= 'a' && c <= 'f')
                    d = unsigned(c - 'a' + 10);
                else if (hex && c >= 'A' && c <= 'F')
                    d = unsigned(c - 'A' + 10);
                else
                    return false;
                cp = cp * (hex ? 16 : 10) + d;
                // Checked after each digit, so `cp` cannot overflow: at most 0x10FFFF * 16 + 15
                // still fits 32 bits. "#x41" goes 4, then 4 * 16 + 1 = 65, 'A'.
                if (cp > 0x10FFFF)
                    return false;
            }
            // Surrogates are not characters and have no valid UTF-8 form; a zero would put a NUL
            // into the text.
            if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF))
                return false;
            AppendUtf8(out, cp);
        } else {
            return false;  // no entity of the document's own
        }
        return true;
    }

    // Attributes up to '>' or "/>"; their values are read past.
    bool Attributes(bool& empty)
    {
        for (;;) {
            SkipSpace();
            if (At("/>")) {
                m_pos += 2;
                empty = true;
                return true;
            }
            if (At(">")) {
                ++m_pos;
                empty = false;
                return true;
            }
            // Blanks between attributes are optional here, and a repeated name is not noticed.
            if (Name().empty())
                return false;
            SkipSpace();
            if (!At("="))
                return false;
            ++m_pos;
            SkipSpace();
            if (m_pos >= m_in.size() || (m_in[m_pos] != '"' && m_in[m_pos] != '\''))
                return false;
            const char quote = m_in[m_pos++];
            for (;;) {
                if (m_pos >= m_in.size())
                    return false;
                const char c = m_in[m_pos];
                if (c == quote) {
                    ++m_pos;
                    break;
                }
                if (c == '<')
                    return false;
                if (c == '&') {
                    ++m_pos;
                    // The value is dropped, but its references must still be well formed, or the
                    // document is refused.
                    std::string ignored;
                    if (!Reference(ignored))
                        return false;
                } else {
                    ++m_pos;
                }
            }
        }
    }

    // An element from its '<'.
    bool Element(XmlElement& element, std::size_t depth)
    {
        // Depth bounds the recursion, and so the stack; m_elements counts over the whole document
        // and bounds the tree's size.
        if (depth > kXmlMaxDepth || ++m_elements > kXmlMaxElements)
            return false;
        ++m_pos;
        // The full name with its prefix is kept for the end tag: "</b:x>" does not close "<a:x>",
        // though both have the local name "x".
        const std::string_view qname = Name();
        if (qname.empty())
            return false;
        element.name = LocalName(qname);
        bool empty = false;
        if (!Attributes(empty))
            return false;
        if (empty)
            return true;
        for (;;) {
            if (m_pos >= m_in.size())
                return false;
            const char c = m_in[m_pos];
            if (c == '&') {
                ++m_pos;
                if (!Reference(element.text))
                    return false;
            } else if (c != '<') {
                // All text directly inside the element is joined, blanks included and children
                // left out: "<a>x<b/>y</a>" gives "xy".
                element.text += c;
                ++m_pos;
            } else if (At("</")) {
                m_pos += 2;
                if (Name() != qname)
                    return false;
                SkipSpace();
                if (!At(">"))
                    return false;
                ++m_pos;
                return true;
            } else if (At("<!--")) {
                m_pos += 4;
                if (!SkipPast("-->"))
                    return false;
            } else if (At("<![CDATA[")) {
                m_pos += 9;
                const std::size_t end = m_in.find("]]>", m_pos);
                if (end == std::string_view::npos)
                    return false;
                // CDATA is taken as it stands: "&lt;" in it stays four characters.
                element.text.append(m_in.substr(m_pos, end - m_pos));
                m_pos = end + 3;
            } else if (At("<?")) {
                if (!SkipPast("?>"))
                    return false;
            } else if (At("<!")) {
                // Must come after the tests for comments and CDATA, which also begin with "<!".
                return false;
            } else {
                // The child is filled in place. The reference to it stays valid through the
                // recursion, which adds only to the child's own children.
                element.children.emplace_back();
                if (!Element(element.children.back(), depth + 1))
                    return false;
            }
        }
    }

    std::string_view m_in;
    std::size_t m_pos = 0;
    std::size_t m_elements = 0;
};

}  // namespace

// Looks at direct children only and returns the first match. The pointer leads into this tree, so
// it is good only while the tree lives and its children are not changed.
const XmlElement* XmlElement::Child(std::string_view childName) const
{
    for (const XmlElement& c : children)
        if (c.name == childName)
            return &c;
    return nullptr;
}

// Follows the first match at each step and does not go back: if the first "a" has no "b", the path
// {"a", "b"} gives null even when a second "a" has one. An empty path gives this element.
const XmlElement* XmlElement::Find(std::initializer_list<std::string_view> path) const
{
    const XmlElement* at = this;
    for (std::string_view step : path) {
        at = at->Child(step);
        if (!at)
            return nullptr;
    }
    return at;
}

std::optional<XmlElement> ParseTolerantXml(std::string_view input)
{
    // Measured before the byte order mark is removed, so the mark counts towards the limit.
    if (input.size() > kXmlMaxInput)
        return std::nullopt;
    // A UTF-8 byte order mark may lead.
    if (input.substr(0, 3) == "\xEF\xBB\xBF")
        input.remove_prefix(3);
    return Reader(input).Document();
}

// Escapes the five characters that Reference can read back by name, so the result fits in text and
// in attributes with either quote. Each input character is handled once; text already escaped is
// escaped again, "&lt;" becoming "&amp;lt;".
std::string XmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}
