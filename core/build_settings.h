#pragma once

#include <QString>

// The backend addresses, paths and fixed secrets of a build. Compiled in from
// the CMake cache; a JSON file named by TARVELION_BUILD_SETTINGS may override
// any of them when the app starts (tests and the local demo use that).
struct BuildSettings {
    QString defaultBackendUrl;
    QString secondOriginUrl;
    QString thirdOriginUrl;
    QString originProbePath;
    QString deviceRegisterPath;
    QString devicePlaylistsPath;
    QString playlistSelectPath;
    QString providerApiPath;
    QString radioDirectoryPath;
    QString uploadSitePath;
    QString remoteThemePath;
    QString defaultApiPassword;
    QString parentalPinSalt;
    QString flagImageHost;
    QString defaultPin;

    // The compiled-in values.
    static BuildSettings compiledDefaults();

    // The settings in force for this process. Starts as the compiled
    // defaults; `loadFromEnvironment` or `set` replace it.
    static const BuildSettings &current();
    static void set(const BuildSettings &settings);

    // Applies the keys of a JSON object over `base`. Unknown keys and values
    // that are not strings are errors, so a typo never falls back silently.
    static bool applyJson(const QByteArray &json, BuildSettings &base, QString *error);

    // Reads the file named by TARVELION_BUILD_SETTINGS, when set, over the
    // compiled defaults and makes the result current. Returns false with a
    // message when the file cannot be read or is malformed.
    static bool loadFromEnvironment(QString *error);
};
