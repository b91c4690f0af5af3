#pragma once

#include "ui_engine.h"

#include <span>
#include <string>

namespace tarvelion::win {

struct NativePlugin {
    const char *registrationName;
    void (*registerWith)(PluginRegistrar &registrar);
};

// The three native plugins, in registration order: the media libraries
// (libmpv), the video output, the system volume.
std::span<const NativePlugin> nativePlugins();

// Hands each plugin, in order, the registrar the engine gives for its
// registration name.
void registerPlugins(PluginRegistry &registry);
void registerPlugins(PluginRegistry &registry, std::span<const NativePlugin> plugins);

// The media-libraries plugin: makes libmpv available to the app.
void registerMediaLibrariesPlugin(PluginRegistrar &registrar);
// The video-output and system-volume plugins are native parts of the engine's
// platform: the engine implementation linked into the runner defines them.
void registerVideoOutputPlugin(PluginRegistrar &registrar);
void registerSystemVolumePlugin(PluginRegistrar &registrar);

// Loads libmpv for the process: the path in LIBMPV_LIBRARY_PATH when set and
// it loads, else the first of "libmpv-2.dll", "mpv-2.dll", "mpv-1.dll" that
// loads from `folder`, always by full path, so a same-named DLL in the current
// folder or on PATH is never picked up. The module stays loaded; the app's
// own load by name then finds this one. Null when none loads.
HMODULE loadLibmpv(const std::wstring &folder);

// The folder of the running executable, without a trailing separator.
std::wstring executableFolder();

} // namespace tarvelion::win
