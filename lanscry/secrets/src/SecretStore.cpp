// SPDX-License-Identifier: GPL-3.0-or-later
#include "secrets/SecretStore.h"

#include "common/Ascii.h"
#include "secrets/SavedLoginChoice.h"
#include "shares/MachineName.h"

#include <cstdlib>
#include <optional>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include <libsecret/secret.h>

namespace {

constexpr const char* kSecretBusName = "org.freedesktop.secrets";
// Milliseconds for the bus's own questions (who owns the name).
constexpr int kBusTimeoutMs = 3000;

// Owns a GError and gives its message.
struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder()
    {
        if (error)
            g_error_free(error);
    }
    std::string Message() const { return error && error->message ? error->message : "failed"; }
};

// Attributes for the schema: string to string; the table owns copies of
// the values (none of them secret).
struct Attributes {
    GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, g_free);
    ~Attributes() { g_hash_table_unref(table); }
    void Set(const char* name, const std::string& value)
    {
        g_hash_table_insert(table, (gpointer)name, g_strdup(value.c_str()));
    }
};

bool SessionBusNamed(std::string& reason)
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &st) == 0 &&
        S_ISSOCK(st.st_mode))
        return true;
    reason = "There is no D-Bus session bus, so no Secret Service.";
    return false;
}

// Whether the bus has the Secret Service or can start it.
bool ServiceOnBus(GDBusConnection* bus, std::string& reason)
{
    ErrorHolder owner;
    GVariant* answer = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", kSecretBusName), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, &owner.error);
    if (!answer) {
        reason = "The D-Bus session bus does not answer: " + owner.Message();
        return false;
    }
    gboolean owned = FALSE;
    g_variant_get(answer, "(b)", &owned);
    g_variant_unref(answer);
    if (owned)
        return true;

    ErrorHolder names;
    answer = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                         "org.freedesktop.DBus", "ListActivatableNames", nullptr,
                                         G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE,
                                         kBusTimeoutMs, nullptr, &names.error);
    bool activatable = false;
    if (answer) {
        GVariantIter* iter = nullptr;
        const char* name = nullptr;
        g_variant_get(answer, "(as)", &iter);
        while (g_variant_iter_next(iter, "&s", &name))
            if (std::string_view(name) == kSecretBusName)
                activatable = true;
        g_variant_iter_free(iter);
        g_variant_unref(answer);
    }
    if (!activatable)
        reason = "No Secret Service (keyring or wallet) runs on the D-Bus session bus.";
    return activatable;
}

// Null, with the reason, when there is no Secret Service to ask. The caller
// unrefs the service.
SecretService* ServiceOrReason(std::string& reason)
{
    if (!SessionBusNamed(reason))
        return nullptr;
    ErrorHolder busError;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &busError.error);
    if (!bus) {
        reason = "The D-Bus session bus cannot be reached: " + busError.Message();
        return nullptr;
    }
    const bool present = ServiceOnBus(bus, reason);
    g_object_unref(bus);
    if (!present)
        return nullptr;
    ErrorHolder serviceError;
    SecretService* service =
        secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &serviceError.error);
    if (!service)
        reason = "The Secret Service does not answer: " + serviceError.Message();
    return service;
}

SecretServiceStatus StatusOf(SecretService* service)
{
    SecretServiceStatus status;
    ErrorHolder error;
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error.error);
    if (!collection) {
        status.state = SecretServiceState::Locked;
        status.reason =
            error.error ? "The Secret Service's default keyring cannot be read: " + error.Message()
                        : "The Secret Service has no default keyring.";
        return status;
    }
    if (secret_collection_get_locked(collection)) {
        status.state = SecretServiceState::Locked;
        status.reason = "The default keyring is locked; unlock it to save a password.";
    } else {
        status.state = SecretServiceState::Ready;
    }
    g_object_unref(collection);
    return status;
}

std::string Attribute(GHashTable* attributes, const char* name)
{
    const auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, name));
    return value ? value : "";
}

// How an item's server attribute names the machine asked for: 0 as given,
// 1 in the form that is stored (lower case), 2 another spelling of the same
// machine (MachineKey: "nas.local" for "NAS"); -1 another machine.
int SpellingOf(const std::string& saved, const std::string& server)
{
    if (saved == server)
        return 0;
    if (saved == SecretServerName(server))
        return 1;
    return MachineKey(saved) == MachineKey(server) ? 2 : -1;
}

// Every smb item (only those of `user` when it is not empty) without its
// secret: which items name the machine is MachineKey's rule, which no
// attribute search can apply. `reason` is set when the service refuses.
GList* SmbItems(const std::string& user, std::string& reason)
{
    Attributes attributes;
    attributes.Set("protocol", "smb");
    if (!user.empty())
        attributes.Set("user", user);
    ErrorHolder error;
    // Without SECRET_SEARCH_UNLOCK: a locked item comes back locked and
    // nothing prompts. Without SECRET_SEARCH_LOAD_SECRETS: only the secrets
    // of this machine's items are loaded, below.
    GList* items = secret_password_searchv_sync(SECRET_SCHEMA_COMPAT_NETWORK, attributes.table,
                                                SECRET_SEARCH_ALL, nullptr, &error.error);
    if (error.error)
        reason = "The Secret Service refused the search: " + error.Message();
    return items;
}

// One unlocked item with a text secret, saved for the machine asked for.
struct Found {
    SavedLoginCandidate candidate;
    std::string domain;
    SecretValue* secret = nullptr;  // a reference of ours
};

// The item as a candidate, with its secret loaded, when it is unlocked,
// names a user, is saved for `server`'s machine and holds a text secret.
bool FoundOf(SecretRetrievable* item, const std::string& server, Found& found)
{
    if (!SECRET_IS_ITEM(item) || secret_item_get_locked(SECRET_ITEM(item)))
        return false;
    GHashTable* attributes = secret_retrievable_get_attributes(item);
    found.candidate.spelling = SpellingOf(Attribute(attributes, "server"), server);
    found.candidate.user = Attribute(attributes, "user");
    found.candidate.forShare = !Attribute(attributes, "object").empty();
    found.candidate.modified = secret_retrievable_get_modified(item);
    found.domain = Attribute(attributes, "domain");
    g_hash_table_unref(attributes);
    if (found.candidate.spelling < 0 || found.candidate.user.empty())
        return false;
    ErrorHolder error;
    if (!secret_item_load_secret_sync(SECRET_ITEM(item), nullptr, &error.error))
        return false;
    found.secret = secret_item_get_secret(SECRET_ITEM(item));
    if (found.secret && secret_value_get_text(found.secret))
        return true;
    if (found.secret)
        secret_value_unref(found.secret);
    found.secret = nullptr;
    return false;
}

// The unlocked logins saved for `server`'s machine; `reason` says why the
// search failed, if it did.
std::vector<Found> FindSaved(const std::string& server, std::string& reason)
{
    std::vector<Found> found;
    GList* items = SmbItems("", reason);
    for (GList* l = items; l; l = l->next) {
        Found f;
        if (FoundOf(static_cast<SecretRetrievable*>(l->data), server, f))
            found.push_back(std::move(f));
    }
    g_list_free_full(items, g_object_unref);
    return found;
}

// The winner of `found` (ChooseSavedLogin) as a login; nullopt for none.
std::optional<Login> ChosenLogin(const std::vector<Found>& found)
{
    std::vector<SavedLoginCandidate> candidates;
    for (const Found& f : found)
        candidates.push_back(f.candidate);
    const int best = ChooseSavedLogin(candidates);
    if (best < 0)
        return std::nullopt;
    Login login;
    login.user = found[std::size_t(best)].candidate.user;
    login.domain = found[std::size_t(best)].domain;
    login.password.Assign(secret_value_get_text(found[std::size_t(best)].secret));
    return login;
}

}  // namespace

std::string SecretServerName(const std::string& server)
{
    return AsciiLower(server);
}

SecretServiceStatus QuerySecretService()
{
    SecretServiceStatus status;
    SecretService* service = ServiceOrReason(status.reason);
    if (!service)
        return status;
    status = StatusOf(service);
    g_object_unref(service);
    return status;
}

SavedLoginLookup LookupSavedLogin(const std::string& server)
{
    SavedLoginLookup lookup;
    SecretService* service = ServiceOrReason(lookup.reason);
    if (!service)
        return lookup;
    g_object_unref(service);

    std::vector<Found> found = FindSaved(server, lookup.reason);
    lookup.login = ChosenLogin(found);
    for (Found& f : found)
        secret_value_unref(f.secret);
    if (lookup.login)
        lookup.reason.clear();
    else if (lookup.reason.empty())
        lookup.reason = "No unlocked login is saved for this machine.";
    return lookup;
}

namespace {

// Whether the service can store and forget without prompting: it runs and
// its default keyring exists and is unlocked. Otherwise `reason` says why.
bool ServiceReady(std::string& reason)
{
    SecretService* service = ServiceOrReason(reason);
    if (!service)
        return false;
    const SecretServiceStatus status = StatusOf(service);
    g_object_unref(service);
    if (status.state != SecretServiceState::Ready) {
        reason = status.reason;
        return false;
    }
    return true;
}

// The server attributes of the smb items (only those of `user` when it is
// not empty) that name `server`'s machine. False, with the reason, when the
// service refuses the search.
bool SavedSpellings(const std::string& server, const std::string& user,
                    std::set<std::string>& spellings, std::string& reason)
{
    std::string searchError;
    GList* items = SmbItems(user, searchError);
    for (GList* l = items; l; l = l->next) {
        GHashTable* attributes =
            secret_retrievable_get_attributes(static_cast<SecretRetrievable*>(l->data));
        std::string saved = Attribute(attributes, "server");
        g_hash_table_unref(attributes);
        if (SpellingOf(saved, server) >= 0)
            spellings.insert(std::move(saved));
    }
    g_list_free_full(items, g_object_unref);
    if (searchError.empty())
        return true;
    reason = "The Secret Service did not forget the login: " + searchError;
    return false;
}

}  // namespace

bool StoreSavedLogin(const std::string& server, const Login& login, std::string& reason)
{
    if (!ServiceReady(reason))
        return false;
    const std::string stored = SecretServerName(server);
    Attributes attributes;
    attributes.Set("protocol", "smb");
    attributes.Set("server", stored);
    attributes.Set("user", login.user);
    if (!login.domain.empty())
        attributes.Set("domain", login.domain);
    const std::string label =
        (login.domain.empty() ? login.user : login.domain + "\\" + login.user) + " on smb://" +
        stored + "/";
    ErrorHolder error;
    if (!secret_password_storev_sync(SECRET_SCHEMA_COMPAT_NETWORK, attributes.table,
                                     SECRET_COLLECTION_DEFAULT, label.c_str(),
                                     login.password.c_str(), nullptr, &error.error)) {
        reason = "The Secret Service did not save the password: " + error.Message();
        return false;
    }
    return true;
}

bool ForgetSavedLogin(const std::string& server, const std::string& user, bool& removed,
                      std::string& reason)
{
    removed = false;
    if (!ServiceReady(reason))
        return false;
    std::set<std::string> spellings;
    if (!SavedSpellings(server, user, spellings, reason))
        return false;
    for (const std::string& spelling : spellings) {
        Attributes attributes;
        attributes.Set("protocol", "smb");
        attributes.Set("server", spelling);
        if (!user.empty())
            attributes.Set("user", user);
        ErrorHolder error;
        if (secret_password_clearv_sync(SECRET_SCHEMA_COMPAT_NETWORK, attributes.table, nullptr,
                                        &error.error))
            removed = true;
        if (error.error) {
            reason = "The Secret Service did not forget the login: " + error.Message();
            return false;
        }
    }
    return true;
}
