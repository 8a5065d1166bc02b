// SPDX-License-Identifier: GPL-3.0-or-later
#include "shares/Login.h"

#include "shares/MachineName.h"

#include <utility>

SecretText::SecretText(std::string_view text)
{
    Assign(text);
}

SecretText::SecretText(const SecretText& other)
{
    Assign(other.view());
}

// std::string's move copies short texts out of the object's own storage and
// leaves the source unspecified: copy, then wipe the source.
SecretText::SecretText(SecretText&& other) noexcept
{
    Assign(other.view());
    other.Clear();
}

SecretText& SecretText::operator=(const SecretText& other)
{
    if (this != &other)
        Assign(other.view());
    return *this;
}

SecretText& SecretText::operator=(SecretText&& other) noexcept
{
    if (this != &other) {
        Assign(other.view());
        other.Clear();
    }
    return *this;
}

SecretText::~SecretText()
{
    Clear();
}

void SecretText::Assign(std::string_view text)
{
    Clear();
    // Reserved before the copy, so no growth leaves a copy in freed memory.
    m_text.reserve(text.size());
    m_text.assign(text.data(), text.size());
}

void SecretText::Clear()
{
    WipeString(m_text);
}

bool IsAnonymous(const Login& login)
{
    return login.user.empty() && login.password.empty();
}

namespace {

std::u16string KeyOf(const std::u16string& machine)
{
    return MachineKey(MachineHost(machine));
}

}  // namespace

void MachineLogins::Remember(const std::u16string& machine, Login login)
{
    m_logins[KeyOf(machine)] = std::move(login);
}

const Login* MachineLogins::Find(const std::u16string& machine) const
{
    const auto it = m_logins.find(KeyOf(machine));
    return it == m_logins.end() ? nullptr : &it->second;
}

void MachineLogins::Forget(const std::u16string& machine)
{
    m_logins.erase(KeyOf(machine));
}
