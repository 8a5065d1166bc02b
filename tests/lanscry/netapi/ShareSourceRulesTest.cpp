// SPDX-License-Identifier: GPL-3.0-or-later
// Rules of the libnetapi backend and lanscry-list that need no server: the
// choice of credentials, the server text libnetapi gets, the output format.

#include "ListFormat.h"

#include "netapi/NetapiShareSource.h"
#include "shares/EnumerateShares.h"
#include "shares/ShareCredentials.h"
#include "shares/Utf.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

namespace {

// A file system that holds exactly the listed files and directories.
PathProbe Holding(std::set<std::string> files, std::set<std::string> dirs = {})
{
    return [files, dirs](const std::string& path, bool isDirectory) {
        return isDirectory ? dirs.count(path) > 0 : files.count(path) > 0;
    };
}

}  // namespace

TEST(ShareCredentials, KerberosOnlyWhenTheUserHasACredentialCache)
{
    struct Case {
        const char* ccname;
        std::set<std::string> files;
        std::set<std::string> dirs;
        ShareCredentials expected;
    };
    const auto K = ShareCredentials::KerberosCcache;
    const auto A = ShareCredentials::Anonymous;
    const Case cases[] = {
        // Unset or empty: the default cache of uid 1000.
        {nullptr, {}, {}, A},
        {nullptr, {"/tmp/krb5cc_1000"}, {}, K},
        {nullptr, {"/tmp/krb5cc_0"}, {}, A},
        {"", {"/tmp/krb5cc_1000"}, {}, K},
        // Files, with and without the type prefix.
        {"FILE:/tmp/cc", {"/tmp/cc"}, {}, K},
        {"FILE:/tmp/cc", {}, {}, A},
        {"FILE:/tmp/cc", {"/tmp/krb5cc_1000"}, {}, A},
        {"/run/user/1000/cc", {"/run/user/1000/cc"}, {}, K},
        {"/run/user/1000/cc", {}, {}, A},
        {"FILE:", {}, {}, A},
        // Collections.
        {"DIR:/run/user/1000/krb5cc", {}, {"/run/user/1000/krb5cc"}, K},
        {"DIR:/run/user/1000/krb5cc", {"/run/user/1000/krb5cc"}, {}, A},
        {"DIR::/run/user/1000/krb5cc/tkt", {"/run/user/1000/krb5cc/tkt"}, {}, K},
        {"DIR::/run/user/1000/krb5cc/tkt", {}, {}, A},
        // Kept caches that only the Kerberos library can look into.
        {"KEYRING:persistent:1000", {}, {}, K},
        {"KCM:", {}, {}, A},
        {"KCM:1000", {}, {}, K},
        // A memory cache belongs to another process.
        {"MEMORY:x", {}, {}, A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ccname ? c.ccname : "(unset)");
        EXPECT_EQ(ChooseShareCredentials(c.ccname, 1000, Holding(c.files, c.dirs)), c.expected);
    }
}

TEST(NetapiServerName, EmptyMeansLocalAndLeadingBackslashesGo)
{
    struct Case {
        std::u16string server;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {u"", std::nullopt},
        {u"\\\\", std::nullopt},
        {u"\\", std::nullopt},
        {u"\\\\fileserver", "fileserver"},
        {u"\\fileserver", "fileserver"},
        {u"fileserver", "fileserver"},
        {u"\\\\\\\\fs", "fs"},
        {u"\\\\10.0.0.5", "10.0.0.5"},
        {u"fs\\share", "fs\\share"},  // only leading backslashes
        {u"\\\\B\u00FCro", "B\xC3\xBCro"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NetapiServerName(c.server), c.expected) << Utf16ToUtf8(c.server);
}

TEST(ListFormat, EscapesEverythingThatCouldBreakALineOrDriveATerminal)
{
    const std::pair<std::u16string, std::string> cases[] = {
        {u"plain", "plain"},
        {u"", ""},
        {u"C:\\srv\\data", "C:\\\\srv\\\\data"},
        {u"a\tb", "a\\tb"},
        {u"line\nbreak\r", "line\\nbreak\\r"},
        {u"\x1B[31mred\x1B[0m", "\\e[31mred\\e[0m"},
        {std::u16string(u"nul\0x", 5), "nul\\x00x"},
        {u"\x07\x08\x7F", "\\x07\\x08\\x7F"},
        {u"\u0085\u009B", "\\u0085\\u009B"},
        {u"\u2028\u2029\u202Eevil\u2066", "\\u2028\\u2029\\u202Eevil\\u2066"},
        {u"B\u00FCcher \u65E5\u672C \U0001F4C1", "B\xC3\xBC"
                                                 "cher \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\x81"},
        {std::u16string(1, (char16_t)0xD800), "\xEF\xBF\xBD"},  // a lone surrogate
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(EscapeField(text), expected) << expected;
}

TEST(ListFormat, OneLineOfFiveFieldsPerShare)
{
    ShareItem item;
    item.shareName = u"name\twith tab";
    item.shareType = 0x80000003u;
    item.currentUses = 4294967295u;
    item.sharePath = u"C:\\tmp";
    item.shareComment = u"two\nlines";
    const std::string line = FormatShareLine(item);
    EXPECT_EQ(line, "name\\twith tab\tInterprocess Communication\t-1\tC:\\\\tmp\ttwo\\nlines\n");
    ShareItem empty;
    EXPECT_EQ(FormatShareLine(empty), "\tDisk Drive\t0\t\t\n");
}

TEST(NetapiShareSource, ComputerNameIsTheKernelHostNameUpperCased)
{
    std::ifstream file("/proc/sys/kernel/hostname");
    std::string host;
    std::getline(file, host);
    ASSERT_FALSE(host.empty());
    for (char& c : host)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    NetapiShareSource source;
    EXPECT_EQ(Utf16ToUtf8(QueryComputerName(source)), host);
}
