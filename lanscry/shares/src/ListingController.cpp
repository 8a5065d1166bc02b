// SPDX-License-Identifier: GPL-3.0-or-later
#include "shares/ListingController.h"

#include "shares/MachineName.h"
#include "shares/Utf.h"

#include <optional>
#include <utility>

ListingController::ListingController(ShareSource& source) : m_source(source) {}

void ListingController::SetCredentialSources(SavedLoginFinder findSaved, LoginSaver save,
                                             std::function<bool()> hasTicket)
{
    m_findSaved = std::move(findSaved);
    m_save = std::move(save);
    m_hasTicket = std::move(hasTicket);
}

AvailableSources ListingController::SourcesFor(const std::u16string& machine) const
{
    AvailableSources sources;
    sources.explicitLogin = m_logins.Find(machine) != nullptr;
    sources.kerberosCcache = m_hasTicket && m_hasTicket();
    sources.savedLogin = m_findSaved != nullptr;
    return sources;
}

const CredentialListing& ListingController::List(const std::u16string& machine,
                                                 const ShareReceiver& receive,
                                                 const std::string& fallbackAddress,
                                                 std::size_t limit)
{
    // A copy, so that the listing presents one login even if the one kept
    // for the machine changes while the source waits in an event loop; it
    // is wiped when it ends.
    std::optional<Login> given;
    if (const Login* login = m_logins.Find(machine))
        given = *login;
    const AvailableSources sources = SourcesFor(machine);
    m_source.SetFallbackAddress(fallbackAddress);
    m_last =
        EnumerateWithCredentials(m_source, machine, receive, sources, given, m_findSaved, limit);
    m_source.SetFallbackAddress({});
    m_triedUser.clear();
    if (given && !m_last.tried.empty() && m_last.tried.back() == CredentialSource::Explicit)
        m_triedUser = given->domain.empty() ? given->user : given->domain + "\\" + given->user;
    return m_last;
}

void ListingController::GiveLogin(const std::u16string& machine, Login login)
{
    m_logins.Remember(machine, std::move(login));
}

bool ListingController::SaveGivenLogin(const std::u16string& machine, std::string& reason)
{
    const Login* login = m_logins.Find(machine);
    const std::string server = Utf16ToUtf8(MachineHost(machine));
    if (!m_save || !login || server.empty() || !m_last.listing.Whole())
        return true;
    return m_save(server, *login, reason);
}
