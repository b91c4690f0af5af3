/*
 * Walks a fixed table of plugins and passes each entry's function the registrar that the registry
 * gives for its name. The media-libraries entry ignores its registrar and loads libmpv from the
 * executable's folder instead. The other two entries point to functions that come with the engine
 * implementation.
 */
#include "native_plugins.h"

#include <array>

namespace tarvelion::win {

namespace {

constexpr std::array kNativePlugins{
    NativePlugin{"TarvelionMediaLibrariesPlugin", registerMediaLibrariesPlugin},
    NativePlugin{"TarvelionVideoOutputPlugin", registerVideoOutputPlugin},
    NativePlugin{"TarvelionSystemVolumePlugin", registerSystemVolumePlugin},
};

std::wstring environmentValue(const wchar_t *name)
{
    const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0)
        return {};
    std::wstring value(needed, L'\0');
    const DWORD written = GetEnvironmentVariableW(name, value.data(), needed);
    // The first call counts the terminating zero and the second does not: for a value of 5
    // characters, needed is 6 and written is 5, so the text shrinks to 5. A count of needed or
    // more means the variable grew between the calls, and the result is then empty.
    value.resize(written < needed ? written : 0);
    return value;
}

} // namespace

std::span<const NativePlugin> nativePlugins()
{
    return kNativePlugins;
}

void registerPlugins(PluginRegistry &registry)
{
    registerPlugins(registry, nativePlugins());
}

void registerPlugins(PluginRegistry &registry, std::span<const NativePlugin> plugins)
{
    for (const NativePlugin &plugin : plugins)
        plugin.registerWith(registry.registrarForPlugin(plugin.registrationName));
}

void registerMediaLibrariesPlugin(PluginRegistrar &)
{
    loadLibmpv(executableFolder());
}

HMODULE loadLibmpv(const std::wstring &folder)
{
    // libmpv's own dependencies sit beside it; looking there and in the
    // process's default folders keeps the current folder out of the search.
    // The flags also make a relative LIBMPV_LIBRARY_PATH fail to load.
    constexpr DWORD searchFlags = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
    const std::wstring configured = environmentValue(L"LIBMPV_LIBRARY_PATH");
    if (!configured.empty()) {
        if (HMODULE module = LoadLibraryExW(configured.c_str(), nullptr, searchFlags))
            return module;
    }
    for (const wchar_t *name : {L"libmpv-2.dll", L"mpv-2.dll", L"mpv-1.dll"}) {
        const std::wstring path = folder + L"\\" + name;
        if (HMODULE module = LoadLibraryExW(path.c_str(), nullptr, searchFlags))
            return module;
    }
    return nullptr;
}

std::wstring executableFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A length equal to the buffer size means the path was cut off, so the buffer doubles,
        // from 260 to 520 at first, and the call is repeated.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

} // namespace tarvelion::win
