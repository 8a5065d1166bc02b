// SPDX-License-Identifier: GPL-3.0-or-later
#include "SavedLoginLoader.h"

#include "ListPlugins.h"

#include "shares/MachineName.h"
#include "shares/Utf.h"

#include <memory>

namespace {

// The plugin's entry, loaded on first use.
struct LoadedEntry {
    bool tried = false;
    SavedLoginEntry* entry = nullptr;
};

}  // namespace

SavedLoginFinder PluginSavedLoginFinder(std::FILE* err)
{
    const auto loaded = std::make_shared<LoadedEntry>();
    return [loaded, err](const std::u16string& machine) -> std::optional<Login> {
        const std::u16string host = MachineHost(machine);
        if (host.empty())
            return std::nullopt;
        if (!loaded->tried) {
            loaded->tried = true;
            std::string error;
            loaded->entry =
                LoadListPlugin<SavedLoginEntry>(kSavedLoginPlugin, kSavedLoginEntry, error);
            if (!loaded->entry)
                std::fprintf(err, "lanscry-list: saved logins cannot be read: %s\n", error.c_str());
        }
        if (!loaded->entry)
            return std::nullopt;
        std::optional<Login> login;
        std::string reason;
        loaded->entry(Utf16ToUtf8(host), login, reason);
        return login;
    };
}
