/*
 * Keeps one process-wide set of build settings behind a mutex and fills it from compiled-in
 * macros, optionally overlaid by a JSON file. Loading starts from the compiled defaults, runs the
 * file's text through the JSON step and publishes the result only after everything succeeded, so a
 * failed load leaves the settings in force as they were. A table of key names and member pointers
 * decides which JSON keys are accepted.
 */
#include "core/build_settings.h"

#include "build_settings_defaults.h"
#include "core/json.h"

#include <QFile>
#include <QMutex>

namespace {

struct Field {
    const char *key;
    QString BuildSettings::*member;
};

// A member added to BuildSettings needs a row here, or its JSON key is refused as unknown, and a
// line in compiledDefaults, or it starts out empty.
const Field kFields[] = {
    {"defaultBackendUrl", &BuildSettings::defaultBackendUrl},
    {"secondOriginUrl", &BuildSettings::secondOriginUrl},
    {"thirdOriginUrl", &BuildSettings::thirdOriginUrl},
    {"originProbePath", &BuildSettings::originProbePath},
    {"deviceRegisterPath", &BuildSettings::deviceRegisterPath},
    {"devicePlaylistsPath", &BuildSettings::devicePlaylistsPath},
    {"playlistSelectPath", &BuildSettings::playlistSelectPath},
    {"providerApiPath", &BuildSettings::providerApiPath},
    {"radioDirectoryPath", &BuildSettings::radioDirectoryPath},
    {"uploadSitePath", &BuildSettings::uploadSitePath},
    {"remoteThemePath", &BuildSettings::remoteThemePath},
    {"defaultApiPassword", &BuildSettings::defaultApiPassword},
    {"parentalPinSalt", &BuildSettings::parentalPinSalt},
    {"flagImageHost", &BuildSettings::flagImageHost},
    {"defaultPin", &BuildSettings::defaultPin},
};

QMutex &settingsMutex()
{
    static QMutex m;
    return m;
}

// A function-local static is built on the first call, so the defaults do not depend on the
// start-up order of other static objects.
BuildSettings &currentStorage()
{
    static BuildSettings s = BuildSettings::compiledDefaults();
    return s;
}

} // namespace

BuildSettings BuildSettings::compiledDefaults()
{
    // QStringLiteral needs a string literal, so each macro must expand to a quoted string.
    BuildSettings s;
    s.defaultBackendUrl = QStringLiteral(TARVELION_DEFAULT_BACKEND_URL);
    s.secondOriginUrl = QStringLiteral(TARVELION_SECOND_ORIGIN_URL);
    s.thirdOriginUrl = QStringLiteral(TARVELION_THIRD_ORIGIN_URL);
    s.originProbePath = QStringLiteral(TARVELION_ORIGIN_PROBE_PATH);
    s.deviceRegisterPath = QStringLiteral(TARVELION_DEVICE_REGISTER_PATH);
    s.devicePlaylistsPath = QStringLiteral(TARVELION_DEVICE_PLAYLISTS_PATH);
    s.playlistSelectPath = QStringLiteral(TARVELION_PLAYLIST_SELECT_PATH);
    s.providerApiPath = QStringLiteral(TARVELION_PROVIDER_API_PATH);
    s.radioDirectoryPath = QStringLiteral(TARVELION_RADIO_DIRECTORY_PATH);
    s.uploadSitePath = QStringLiteral(TARVELION_UPLOAD_SITE_PATH);
    s.remoteThemePath = QStringLiteral(TARVELION_REMOTE_THEME_PATH);
    s.defaultApiPassword = QStringLiteral(TARVELION_DEFAULT_API_PASSWORD);
    s.parentalPinSalt = QStringLiteral(TARVELION_PARENTAL_PIN_SALT);
    s.flagImageHost = QStringLiteral(TARVELION_FLAG_IMAGE_HOST);
    s.defaultPin = QStringLiteral(TARVELION_DEFAULT_PIN);
    return s;
}

const BuildSettings &BuildSettings::current()
{
    QMutexLocker lock(&settingsMutex());
    return currentStorage();
}

void BuildSettings::set(const BuildSettings &settings)
{
    QMutexLocker lock(&settingsMutex());
    currentStorage() = settings;
}

// Works on a copy and assigns `base` at the very end, so an error halfway through leaves it
// untouched. Keys absent from the object keep the value they had in `base`. For example,
// {"uploadSitePath": 5} is refused as a whole because 5 is not a string. `error` may be null.
bool BuildSettings::applyJson(const QByteArray &json, BuildSettings &base, QString *error)
{
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    JsonDoc doc = JsonDoc::parse(json);
    if (!doc.ok())
        return fail(QStringLiteral("not valid JSON: %1").arg(doc.error()));
    JsonView root = doc.root();
    if (!root.isObject())
        return fail(QStringLiteral("the top level must be a JSON object"));
    BuildSettings out = base;
    for (auto [key, value] : root.members()) {
        const Field *field = nullptr;
        // Compares contents, not pointers, and is case-sensitive.
        for (const Field &f : kFields) {
            if (key == std::string_view(f.key))
                field = &f;
        }
        if (!field)
            return fail(QStringLiteral("unknown key \"%1\"").arg(jsonText(key)));
        if (!value.isString())
            return fail(QStringLiteral("the value of \"%1\" must be a string").arg(jsonText(key)));
        out.*(field->member) = value.toText();
    }
    base = out;
    return true;
}

bool BuildSettings::loadFromEnvironment(QString *error)
{
    const QByteArray path = qgetenv("TARVELION_BUILD_SETTINGS");
    // Starts from the compiled defaults rather than from current(), so a successful load discards
    // whatever an earlier `set` put in force. An unset variable and an empty one are treated
    // alike: the plain defaults are published.
    BuildSettings s = compiledDefaults();
    if (!path.isEmpty()) {
        QFile file(QString::fromLocal8Bit(path));
        if (!file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("cannot read build settings file %1: %2")
                             .arg(file.fileName(), file.errorString());
            return false;
        }
        QString why;
        if (!applyJson(file.readAll(), s, &why)) {
            if (error)
                *error = QStringLiteral("malformed build settings file %1: %2").arg(file.fileName(), why);
            return false;
        }
    }
    set(s);
    return true;
}
