// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A login for a machine: user name, domain and password, and the logins that
// Connect As gave for the machines of one run. The password is held in a
// SecretText, whose characters are wiped (WipeSecret) whenever they are
// replaced or cleared, when a move leaves the object, and when it ends.
// Copies that other libraries make (Qt's line edit, libsecret's reply) are
// theirs to clear.

#include "shares/WipeSecret.h"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::string_view text);
    SecretText(const SecretText& other);
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(const SecretText& other);
    SecretText& operator=(SecretText&& other) noexcept;
    ~SecretText();

    // Wipes the old characters, then holds `text`.
    void Assign(std::string_view text);
    // Wipes the characters; empty afterwards.
    void Clear();

    const char* c_str() const { return m_text.c_str(); }
    std::size_t size() const { return m_text.size(); }
    bool empty() const { return m_text.empty(); }
    std::string_view view() const { return m_text; }

    friend bool operator==(const SecretText& a, const SecretText& b)
    {
        return a.m_text == b.m_text;
    }

private:
    std::string m_text;
};

// How a login uses Kerberos, as Samba's --use-kerberos says it: never,
// first with a fall-back to NTLM, or only.
enum class KerberosUse { Off, Desired, Required };

struct Login {
    std::string user;    // without the domain; empty, with an empty password: IsAnonymous
    std::string domain;  // empty: the workgroup of smb.conf
    SecretText password;
    KerberosUse kerberos = KerberosUse::Desired;

    friend bool operator==(const Login& a, const Login& b)
    {
        return a.user == b.user && a.domain == b.domain && a.password == b.password &&
               a.kerberos == b.kerberos;
    }
};

// Whether `login` is the anonymous one: an empty user and an empty password,
// whatever its domain and Kerberos use. The share sources present it as
// anonymous credentials (a null session), never as a user named "".
bool IsAnonymous(const Login& login);

// The logins given for machines in this run, one for each machine: the
// texts that name the same host (MachineHost) with the same MachineKey
// share it, so FILER, \\filer\docs and smb://filer.local/ find one
// login. The local computer (no host) has one too.
class MachineLogins {
public:
    void Remember(const std::u16string& machine, Login login);
    // Null when none was given for the machine.
    const Login* Find(const std::u16string& machine) const;
    void Forget(const std::u16string& machine);

private:
    std::map<std::u16string, Login> m_logins;
};
