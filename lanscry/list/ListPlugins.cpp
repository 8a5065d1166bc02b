// SPDX-License-Identifier: GPL-3.0-or-later
#include "ListPlugins.h"

#include <climits>
#include <dlfcn.h>
#include <unistd.h>

std::string ListPluginPath(const char* file)
{
    char exe[PATH_MAX + 1] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, PATH_MAX);
    std::string dir = n > 0 ? std::string(exe, std::size_t(n)) : std::string();
    const std::size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
    return dir + "/" LANSCRY_PLUGIN_FROM_BIN "/" + file;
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
