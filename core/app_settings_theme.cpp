// The appearance setters of AppSettings: the user's palette and layout
// choices and the remote theme pushed by the backend.

#include "core/app_log.h"
#include "core/app_settings.h"
#include "core/palette.h"
#include "core/prefs_store.h"
#include "core/remote_theme.h"

// The fingerprint and the override flag decide together, so the same document can arrive again
// without undoing the user's choice. With fingerprint A stored and the flag set, A is refused,
// while B is applied, stored and clears the flag. A second B is then applied and written again,
// because a matching fingerprint alone stops nothing.
QCoro::Task<bool> AppSettings::applyRemoteTheme(RemoteThemeConfig config)
{
    PrefsStore &prefs = store();
    const QString fingerprint = config.fingerprint();
    const QString storedFingerprint = prefs.getString(PrefKeys::remoteThemeFp).value_or(QString());
    const bool localOverride = prefs.getBool(PrefKeys::appearanceLocalOverride).value_or(false);

    // The user's own palette or layout survives until the backend sends a
    // document that differs from the one they overrode.
    if (localOverride && storedFingerprint == fingerprint)
        co_return false;

    m_theme = normalizeThemeName(config.activeTheme);
    m_layout = normalizeLayout(config.layoutMode);
    m_accent = config.accentColor.trimmed();
    m_bgType = config.bgType == u"image" ? QStringLiteral("image") : QStringLiteral("preset");
    m_bgImage = config.hasImage() ? config.bgImageUrl.trimmed() : QString();
    // An address that cannot be shown is still kept and stored; the log line is the only
    // consequence here.
    if (!m_bgImage.isEmpty() && backgroundImageUrl(m_bgType, m_bgImage).isEmpty())
        AppLog::instance().warn(QStringLiteral("http"),
                                QStringLiteral("remote theme background is not an http(s) address; it will not be shown"));

    co_await writeString(PrefKeys::theme, m_theme);
    co_await writeString(PrefKeys::layout, m_layout);
    co_await writeString(PrefKeys::accent, m_accent);
    co_await writeString(PrefKeys::bgType, m_bgType);
    co_await writeString(PrefKeys::bgImage, m_bgImage);
    // Written after the values it stands for: if an earlier write fails, the old fingerprint stays
    // stored and the same document is applied on the next call, even with the override flag set.
    co_await writeString(PrefKeys::remoteThemeFp, fingerprint);
    co_await writeBool(PrefKeys::appearanceLocalOverride, false);
    emit changed();
    co_return true;
}

QCoro::Task<void> AppSettings::setTheme(QString name)
{
    m_theme = normalizeThemeName(name);
    co_await writeString(PrefKeys::theme, m_theme);
    // The stored fingerprint is left alone, which ties the override to the document applied last.
    co_await writeBool(PrefKeys::appearanceLocalOverride, true);
    emit changed();
}

QCoro::Task<void> AppSettings::setLayout(QString name)
{
    m_layout = normalizeLayout(name);
    co_await writeString(PrefKeys::layout, m_layout);
    co_await writeBool(PrefKeys::appearanceLocalOverride, true);
    emit changed();
}
