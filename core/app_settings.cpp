#include "core/app_settings.h"

#include "core/prefs_store.h"
#include "playback/playback_types.h"

AppSettings::AppSettings(QObject *parent) : QObject(parent) {}

QCoro::Task<void> AppSettings::load()
{
    m_store = &PrefsStore::instance();
    m_language = m_store->getString(QStringLiteral("tarvelion_lang")).value_or(QStringLiteral("en"));
    m_playlist = m_store->getString(QStringLiteral("tarvelion.tv.playlist")).value_or(QString());
    m_aspect = m_store->getString(QStringLiteral("tarvelion.tv.aspect")).value_or(QStringLiteral("contain"));
    QString engine = m_store->getString(QStringLiteral("default_player_engine")).value_or(QString());
    if (engine.isEmpty())
        engine = m_store->getString(QStringLiteral("tarvelion.tv.playerEngine")).value_or(QStringLiteral("exo"));
    m_engine = normalizeEngineName(engine);
    m_loaded = true;
    emit changed();
    co_return;
}

void AppSettings::dispose()
{
    disconnect(this, nullptr, nullptr, nullptr);
}
