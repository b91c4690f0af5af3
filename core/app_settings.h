#pragma once

#include "core/parental_lock_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QString>
#include <QStringList>

class PrefsStore;
struct RemoteThemeConfig;

// Every preference key of the app (one store; no other keys are used).
namespace PrefKeys {
inline const QString language = QStringLiteral("tarvelion_lang");
inline const QString theme = QStringLiteral("tarvelion.tv.theme");
inline const QString layout = QStringLiteral("tarvelion.tv.layout.v2");
inline const QString accent = QStringLiteral("tarvelion.tv.accent");
inline const QString bgType = QStringLiteral("tarvelion.tv.bgType");
inline const QString bgImage = QStringLiteral("tarvelion.tv.bgImage");
inline const QString remoteThemeFp = QStringLiteral("tarvelion.tv.remoteThemeFp");
inline const QString appearanceLocalOverride = QStringLiteral("tarvelion.tv.appearanceLocalOverride");
inline const QString lastLiveId = QStringLiteral("tarvelion.tv.lastLiveId");
inline const QString recentLiveIds = QStringLiteral("tarvelion.tv.recentLiveIds");
inline const QString playlist = QStringLiteral("tarvelion.tv.playlist");
inline const QString aspect = QStringLiteral("tarvelion.tv.aspect");
inline const QString defaultPlayerEngine = QStringLiteral("default_player_engine");
inline const QString playerEngine = QStringLiteral("tarvelion.tv.playerEngine");
inline const QString autoFallback = QStringLiteral("auto_fallback_enabled");
inline const QString hardwareAcceleration = QStringLiteral("hardware_acceleration");
inline const QString bufferDurationMs = QStringLiteral("buffer_duration_ms");
inline const QString radioFavs = QStringLiteral("tarvelion.tv.radioFavs");
inline const QString vodFavs = QStringLiteral("tarvelion.tv.vodFavs");
inline const QString codec = QStringLiteral("tarvelion.tv.codec");
inline const QString sortCat = QStringLiteral("tarvelion.tv.sortCat");
inline const QString sortList = QStringLiteral("tarvelion.tv.sortList");
inline const QString startup = QStringLiteral("tarvelion.tv.startup");
inline const QString searchCat = QStringLiteral("tarvelion.tv.searchCat");
inline const QString lockMac = QStringLiteral("tarvelion.tv.lockMac");
inline const QString parentalEnabled = QStringLiteral("tarvelion.tv.parental_control_enabled");
inline const QString parentalPinHash = QStringLiteral("tarvelion.tv.parental_pin_hash");
inline const QString lockedCategories = QStringLiteral("tarvelion.tv.locked_categories");
inline const QString watchHistory = QStringLiteral("tarvelion.tv.watchHistory");
inline const QString mac = QStringLiteral("tarvelion.tv.mac");
inline const QString instanceId = QStringLiteral("tarvelion.tv.instance_id");
inline const QString originId = QStringLiteral("tq_resilience_origin_id");
} // namespace PrefKeys

// The user's persisted settings and small persisted state, loaded once at
// start and written through on every change: each setter assigns, awaits the
// write of its key, then notifies. A failed write makes the setter fail (the
// value in memory has changed, no notification follows).
//
// Until `load` has succeeded every write is refused: the values in memory are
// then defaults, and writing them (a whole favourites list, a flipped flag)
// would overwrite what the user has stored.
class AppSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the app controller")
    Q_PROPERTY(QString language READ language NOTIFY changed)
    Q_PROPERTY(QString theme READ theme NOTIFY changed)
    Q_PROPERTY(QString layout READ layout NOTIFY changed)
    Q_PROPERTY(QString accent READ accent NOTIFY changed)
    Q_PROPERTY(QString bgType READ bgType NOTIFY changed)
    Q_PROPERTY(QString bgImage READ bgImage NOTIFY changed)
    Q_PROPERTY(QString codec READ codec NOTIFY changed)
    Q_PROPERTY(QString sortCat READ sortCat NOTIFY changed)
    Q_PROPERTY(QString sortList READ sortList NOTIFY changed)
    Q_PROPERTY(bool startup READ startup NOTIFY changed)
    Q_PROPERTY(bool searchCat READ searchCat NOTIFY changed)
    Q_PROPERTY(bool lockMac READ lockMac NOTIFY changed)
    Q_PROPERTY(bool autoFallback READ autoFallback NOTIFY changed)
    Q_PROPERTY(bool hardwareAcceleration READ hardwareAcceleration NOTIFY changed)
    Q_PROPERTY(int bufferDurationMs READ bufferDurationMsInt NOTIFY changed)
    Q_PROPERTY(bool parentalEnabled READ parentalEnabled NOTIFY changed)

public:
    explicit AppSettings(QObject *parent = nullptr);

    // Reads every key (taking the default of an absent or mistyped value) and
    // notifies once. Fails, leaving the defaults and `isLoaded` false, when
    // the preferences file exists but cannot be read; the caller retries
    // later.
    QCoro::Task<void> load();
    bool isLoaded() const { return m_loaded; }

    QString language() const { return m_language; }
    QString theme() const { return m_theme; }
    QString layout() const { return m_layout; }
    QString accent() const { return m_accent; }
    QString bgType() const { return m_bgType; }
    QString bgImage() const { return m_bgImage; }
    QString codec() const { return m_codec; }
    QString sortCat() const { return m_sortCat; }
    QString sortList() const { return m_sortList; }
    bool startup() const { return m_startup; }
    bool searchCat() const { return m_searchCat; }
    bool lockMac() const { return m_lockMac; }
    QString lastLiveId() const { return m_lastLiveId; }
    QStringList recentLiveIds() const { return m_recentLiveIds; }
    QString playlist() const { return m_playlist; }
    QString aspect() const { return m_aspect; }
    QString engine() const { return m_engine; }
    bool autoFallback() const { return m_autoFallback; }
    bool hardwareAcceleration() const { return m_hardwareAcceleration; }
    qint64 bufferDurationMs() const { return m_bufferDurationMs; }
    int bufferDurationMsInt() const { return int(m_bufferDurationMs); }
    QStringList radioFavs() const { return m_radioFavs; }
    QStringList vodFavs() const { return m_vodFavs; }
    const ParentalLockState &parental() const { return m_parental; }
    bool parentalEnabled() const { return m_parental.enabled; }

    Q_INVOKABLE bool isVodFavourite(const QString &id) const { return m_vodFavs.contains(id); }
    Q_INVOKABLE bool isRadioFavourite(const QString &id) const { return m_radioFavs.contains(id); }

    // Write-through of one key (the store handle is obtained on first use).
    // Each fails with PrefsWriteError when the value was not persisted.
    QCoro::Task<void> writeString(const QString &key, const QString &value);
    QCoro::Task<void> writeBool(const QString &key, bool value);
    QCoro::Task<void> writeStringList(const QString &key, const QStringList &value);
    QCoro::Task<void> writeInt(const QString &key, qint64 value);

    QCoro::Task<void> setLanguage(QString language);
    QCoro::Task<void> setPlaylistId(QString playlistId);
    QCoro::Task<void> setAspect(QString aspect);
    // Newest first, at most 40, no repeats; an empty id does nothing.
    QCoro::Task<void> recordRecentLive(QString streamId);
    QCoro::Task<void> toggleVodFavourite(QString id);
    QCoro::Task<void> toggleRadioFavourite(QString stationId);

    // Settings-dialog operations.
    QCoro::Task<void> setAutoFallback(bool on);
    QCoro::Task<void> setHardwareAcceleration(bool on);
    // 1500 -> 3000 -> 5000 -> 8000 -> 1500; a value outside the cycle -> 3000.
    QCoro::Task<void> cycleBufferDuration();
    // Writes the integer only: neither assigns the field nor notifies.
    QCoro::Task<void> setBufferDuration(qint64 ms);
    QCoro::Task<void> toggleStartup();
    // which: "sortCat" or (anything else) "sortList"; Default -> A-Z -> Z-A.
    QCoro::Task<void> cycleSort(QString which);
    QCoro::Task<void> toggleSearchInCategory();
    QCoro::Task<void> toggleLockMac();
    // "Player 2" -> "Player 1"; anything else -> "Player 2".
    QCoro::Task<void> toggleCodec();

    // Parental control.
    // Switching off also forgets the unlocks of this run.
    QCoro::Task<void> setParentalEnabled(bool on);
    // Stores the hash of a new PIN. Returns false when the PIN is not four
    // figures after normalising: the old hash stays (and is written again).
    QCoro::Task<bool> setParentalPin(QString pin);
    // Stores the hash of the build's default PIN when no hash is stored.
    QCoro::Task<void> ensureDefaultPin();
    QCoro::Task<void> setStreamLocked(QString streamId, bool lock);
    QCoro::Task<void> setCategoryLocked(QString section, QString categoryId, bool lock);
    // Writes the flag, then the locked keys sorted by code units.
    QCoro::Task<void> persistParental();
    // Per-run unlocks after a correct PIN (never stored).
    void unlockStream(const QString &streamId);
    void unlockCategory(const QString &section, const QString &categoryId);

    // Appearance (app_settings_theme.cpp). `applyRemoteTheme` answers whether
    // the document was applied (false: the user's override stands).
    QCoro::Task<bool> applyRemoteTheme(RemoteThemeConfig config);
    QCoro::Task<void> setTheme(QString name);
    QCoro::Task<void> setLayout(QString name);

    void dispose();

signals:
    void changed();

private:
    PrefsStore &store();
    void ensureWritable(const QString &key) const;

    PrefsStore *m_store = nullptr;
    bool m_loaded = false;

    QString m_language = QStringLiteral("en");
    QString m_theme = QStringLiteral("emerald");
    QString m_layout = QStringLiteral("bento");
    QString m_accent;
    QString m_bgType = QStringLiteral("preset");
    QString m_bgImage;
    QString m_codec = QStringLiteral("Player 2");
    QString m_sortCat = QStringLiteral("Default");
    QString m_sortList = QStringLiteral("Default");
    bool m_startup = true;
    bool m_searchCat = false;
    bool m_lockMac = false;
    QString m_lastLiveId;
    QStringList m_recentLiveIds;
    QString m_playlist;
    QString m_aspect = QStringLiteral("contain");
    QString m_engine = QStringLiteral("exo");
    bool m_autoFallback = true;
    bool m_hardwareAcceleration = true;
    qint64 m_bufferDurationMs = 3000;
    QStringList m_radioFavs;
    QStringList m_vodFavs;
    ParentalLockState m_parental;
};
