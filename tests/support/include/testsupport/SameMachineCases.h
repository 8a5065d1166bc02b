// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pairs of host names that are one machine or two, by MachineKey's rule:
// A-Z folded, then one trailing dot and one trailing ".local" dropped. Every
// place that decides "the same machine" (discovery, the recent machines, the
// Machine field's list, the logins of a run, the saved logins) is tested
// against this one table. The names are UTF-8; the UTF-16 places convert.

struct SameMachineCase {
    const char* a;
    const char* b;
    bool same;
    const char* why;
};

inline constexpr SameMachineCase kSameMachineCases[] = {
    {"NAS", "nas.local", true, "the NetBIOS name and the mDNS host"},
    {"NAS", "NAS.LOCAL.", true, ".local in any case, then the root's dot"},
    {"nas", "NAS.", true, "the root's dot"},
    {"FileServer", "FILESERVER", true, "A-Z fold"},
    {"nas-01.example.org", "NAS-01.Example.ORG", true, "a DNS name, folded"},
    {"nas.local", "Nas.Local", true, "two spellings of the mDNS host"},
    {"nas", "nas.example.org", false, "another domain is another machine"},
    {"nas", "nas.local.local", false, "only one .local goes"},
    {"nas", "nas..", false, "only one dot goes"},
    {"nas", "nas.locale", false, "not the .local domain"},
    {"nas", "nas2", false, "another name"},
    {"KITCHEN",
     "\xE2\x84\xAA"
     "ITCHEN",
     false, "the Kelvin sign is no K"},
    {"B\xC3\x9C"
     "RO",
     "b\xC3\xBC"
     "ro",
     false, "only A-Z fold: U+00DC and U+00FC are two letters"},
};

// Whether `name` is a host name that discovery accepts (ASCII letters,
// digits, '-', '_', '.'), so that a test of discovery can skip the others.
constexpr bool IsAsciiHostName(const char* name)
{
    for (; *name; ++name)
        if ((unsigned char)*name >= 0x80)
            return false;
    return true;
}
