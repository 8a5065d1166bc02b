// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small XML reader for messages from untrusted peers. It builds a tree of
// elements by local name (namespace prefixes dropped) with their character
// data, and refuses, rather than guesses at: input over kMaxInput bytes,
// any DOCTYPE or other markup declaration (so no entity can be defined and
// nothing is ever fetched), references other than the five predefined
// entities and character references, more than kMaxDepth nested or
// kMaxElements elements, and tags that do not match. Attributes are read
// past, not kept. Platform-free.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct XmlElement {
    std::string name;  // local name: what follows the prefix's ':'
    std::string text;  // the element's own character data, joined
    std::vector<XmlElement> children;

    // The first child named `name`, or null.
    const XmlElement* Child(std::string_view name) const;
    // The first element at the end of `path` (local names from this one's
    // children down), or null.
    const XmlElement* Find(std::initializer_list<std::string_view> path) const;
};

inline constexpr std::size_t kXmlMaxInput = 64 * 1024;
inline constexpr std::size_t kXmlMaxDepth = 32;
inline constexpr std::size_t kXmlMaxElements = 4096;

// The document's root element, or nothing when the input breaks a rule.
std::optional<XmlElement> ParseTolerantXml(std::string_view input);

// `text` with the five XML special characters written as references.
std::string XmlEscape(std::string_view text);
