/*
 * Builds a theme configuration from a JSON document, setting by setting with a fallback for each,
 * and answers questions about the result from its fields alone.
 */
#include "core/remote_theme.h"

namespace {
QString member(JsonView object, std::string_view key, const QString &fallback)
{
    const JsonView v = object[key];
    return v.isAbsentOrNull() ? fallback : v.toText();
}
} // namespace

RemoteThemeConfig RemoteThemeConfig::fromJson(JsonView document)
{
    const JsonView nested = document["theme"];
    const JsonView source = nested.isObject() ? nested : document;
    // A default-constructed configuration supplies the fallbacks, so the defaults are written only
    // in the struct.
    const RemoteThemeConfig defaults;
    RemoteThemeConfig c;
    c.activeTheme = member(source, "active_theme", defaults.activeTheme);
    c.accentColor = member(source, "accent_color", defaults.accentColor);
    c.bgType = member(source, "bg_type", defaults.bgType);
    c.bgImageUrl = member(source, "bg_image_url", defaults.bgImageUrl);
    c.layoutMode = member(source, "layout_mode", defaults.layoutMode);
    return c;
}

QString RemoteThemeConfig::fingerprint() const
{
    const QChar bar = QLatin1Char('|');
    return activeTheme + bar + layoutMode + bar + accentColor + bar + bgType + bar + bgImageUrl;
}

bool RemoteThemeConfig::hasImage() const
{
    // The type must match exactly, while an address of blanks alone counts as none.
    return bgType == u"image" && !bgImageUrl.trimmed().isEmpty();
}
