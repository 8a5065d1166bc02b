// SPDX-License-Identifier: GPL-3.0-or-later
#include "ListPlugins.h"

#include "netapi/HelperShareSource.h"

#include <dlfcn.h>

std::string ListPluginPath(const char* file)
{
    return RunningProgramFolder() + "/" LANSCRY_PLUGIN_FROM_BIN "/" + file;
}

void* LoadListPluginEntry(const char* file, const char* symbol, std::string& error)
{
    const std::string path = ListPluginPath(file);
    // Never closed: the libraries it brings (GLib, Qt) cannot be unloaded.
    void* plugin = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!plugin) {
        const char* why = dlerror();  // names the path
        error = why ? why : path + ": cannot be loaded";
        return nullptr;
    }
    void* entry = dlsym(plugin, symbol);
    if (!entry)
        error = path + ": it has no " + symbol + " (a plugin of another version)";
    return entry;
}
