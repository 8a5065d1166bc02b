// SPDX-License-Identifier: GPL-3.0-or-later
#include "secrets/SavedLoginStore.h"

#include "shares/MachineName.h"
#include "shares/Utf.h"

namespace {

class SecretServiceLoginStore final : public SavedLoginStore {
public:
    SecretServiceStatus Status() override { return QuerySecretService(); }
    SavedLoginLookup Lookup(const std::string& server) override { return LookupSavedLogin(server); }
    bool Store(const std::string& server, const Login& login, std::string& reason) override
    {
        return StoreSavedLogin(server, login, reason);
    }
    bool Forget(const std::string& server, const std::string& user, bool& removed,
                std::string& reason) override
    {
        return ForgetSavedLogin(server, user, removed, reason);
    }
};

}  // namespace

std::unique_ptr<SavedLoginStore> CreateSecretServiceLoginStore()
{
    return std::make_unique<SecretServiceLoginStore>();
}

SavedLoginFinder SavedLoginFinderFor(SavedLoginStore& store)
{
    return [&store](const std::u16string& machine) -> std::optional<Login> {
        const std::u16string host = MachineHost(machine);
        if (host.empty())
            return std::nullopt;
        return store.Lookup(Utf16ToUtf8(host)).login;
    };
}
