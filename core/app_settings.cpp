/*
 * Holds the application's settings in memory and writes changes through to PrefsStore. load() must
 * succeed first: it fills the members and sets m_loaded, and the write helpers refuse to store
 * anything until then. A typical setter changes its member, awaits the write and then emits
 * changed, so a write that throws skips the signal. Parental unlocks are the exception, as they
 * stay in memory and are not written.
 */
#include "core/app_settings.h"

#include "core/app_log.h"
#include "core/build_settings.h"
#include "core/palette_names.h"
#include "core/prefs_store.h"
#include "core/playback_types.h"

namespace {

const QString kTag = QStringLiteral("settings");
constexpr int kMaxRecentLive = 40;
// Steps of cycleBufferDuration in milliseconds, in the order they are visited.
constexpr qint64 kBufferCycle[] = {1500, 3000, 5000, 8000};

// Does not return: it logs the reason and throws. Inside a coroutine the exception is kept in the
// task and reaches whoever awaits it.
void failWrite(const QString &key, const QString &why)
{
    AppLog::instance().warn(kTag, QStringLiteral("%1 not saved: %2").arg(key, why));
    throw PrefsWriteError(QStringLiteral("%1 not saved: %2").arg(key, why).toStdString());
}

// Removes every copy of the id when present, so a list with duplicates is cleared of it in one
// toggle; a new id goes to the end.
QStringList toggled(QStringList list, const QString &id)
{
    if (list.contains(id))
        list.removeAll(id);
    else
        list.append(id);
    return list;
}

// The stored engine choice: "default_player_engine" when present and not
// empty, else "tarvelion.tv.playerEngine", else "exo"; normalised to "vlc" or
// "exo". (The engine adapter reads the same keys by the same rule for its own
// callers.)
QString storedEngineName(const PrefsStore &store)
{
    QString name = store.getString(PrefKeys::defaultPlayerEngine).value_or(QString());
    if (name.isEmpty())
        name = store.getString(PrefKeys::playerEngine).value_or(QStringLiteral("exo"));
    return normalizeEngineName(name);
}

} // namespace

AppSettings::AppSettings(QObject *parent) : QObject(parent) {}

// Falls back to the shared store on first use and keeps the pointer; an m_store that is already
// set is used as it is.
PrefsStore &AppSettings::store()
{
    if (!m_store)
        m_store = &PrefsStore::instance();
    return *m_store;
}

QCoro::Task<void> AppSettings::load()
{
    PrefsStore &prefs = store();
    // A file that could not be read at start may be readable now (a retried
    // load); until it is, nothing here may be written.
    if (!prefs.isReadable() && !prefs.reload()) {
        AppLog::instance().error(kTag, QStringLiteral("settings not loaded: the preferences file cannot be read"));
        throw PrefsWriteError("the preferences file cannot be read");
    }

    // The fallbacks apply only where the store gives no value; a stored empty string or empty list
    // is kept as it is.
    auto text = [&](const QString &key, const QString &fallback) { return prefs.getString(key).value_or(fallback); };
    auto flag = [&](const QString &key, bool fallback) { return prefs.getBool(key).value_or(fallback); };
    auto list = [&](const QString &key) { return prefs.getStringList(key).value_or(QStringList()); };

    m_language = text(PrefKeys::language, QStringLiteral("en"));
    m_theme = normalizeThemeName(text(PrefKeys::theme, QStringLiteral("emerald")));
    m_layout = normalizeLayout(text(PrefKeys::layout, QStringLiteral("bento")));
    m_accent = text(PrefKeys::accent, QString());
    m_bgType = text(PrefKeys::bgType, QStringLiteral("preset"));
    m_bgImage = text(PrefKeys::bgImage, QString());
    m_lastLiveId = text(PrefKeys::lastLiveId, QString());
    m_recentLiveIds = list(PrefKeys::recentLiveIds);
    m_playlist = text(PrefKeys::playlist, QString());
    m_aspect = text(PrefKeys::aspect, QStringLiteral("contain"));
    m_engine = storedEngineName(prefs);
    m_autoFallback = flag(PrefKeys::autoFallback, true);
    m_hardwareAcceleration = flag(PrefKeys::hardwareAcceleration, true);
    // Taken as stored, even when it is not one of the steps in kBufferCycle.
    m_bufferDurationMs = prefs.getInt(PrefKeys::bufferDurationMs).value_or(3000);
    m_radioFavs = list(PrefKeys::radioFavs);
    m_vodFavs = list(PrefKeys::vodFavs);
    m_codec = text(PrefKeys::codec, QStringLiteral("Player 2"));
    m_sortCat = text(PrefKeys::sortCat, QStringLiteral("Default"));
    m_sortList = text(PrefKeys::sortList, QStringLiteral("Default"));
    m_startup = flag(PrefKeys::startup, true);
    m_searchCat = flag(PrefKeys::searchCat, false);
    m_lockMac = flag(PrefKeys::lockMac, false);
    m_parental.enabled = flag(PrefKeys::parentalEnabled, false);
    m_parental.pinHash = text(PrefKeys::parentalPinHash, QString());
    const QStringList locked = list(PrefKeys::lockedCategories);

    // Stores written before the recent list existed only know the last id.
    if (m_recentLiveIds.isEmpty() && !m_lastLiveId.isEmpty())
        m_recentLiveIds = QStringList{m_lastLiveId};
    m_parental.lockedKeys = QSet<QString>(locked.cbegin(), locked.cend());
    // Unlocks are not stored, so loading again locks everything in lockedKeys once more.
    m_parental.unlockedKeys.clear();

    // Set only after all values are read, since it opens the way for writes; writing earlier could
    // replace stored settings with defaults.
    m_loaded = true;
    emit changed();
    co_return;
}

void AppSettings::ensureWritable(const QString &key) const
{
    if (!m_loaded)
        failWrite(key, QStringLiteral("the stored settings have not been loaded"));
}

// The four write helpers share this shape: check that loading is done, write, and throw through
// failWrite on failure, so code after the caller's co_await runs only when the value was stored.
QCoro::Task<void> AppSettings::writeString(const QString &key, const QString &value)
{
    ensureWritable(key);
    if (!store().setString(key, value))
        failWrite(key, QStringLiteral("the preferences file cannot be written"));
    co_return;
}

QCoro::Task<void> AppSettings::writeBool(const QString &key, bool value)
{
    ensureWritable(key);
    if (!store().setBool(key, value))
        failWrite(key, QStringLiteral("the preferences file cannot be written"));
    co_return;
}

QCoro::Task<void> AppSettings::writeStringList(const QString &key, const QStringList &value)
{
    ensureWritable(key);
    if (!store().setStringList(key, value))
        failWrite(key, QStringLiteral("the preferences file cannot be written"));
    co_return;
}

QCoro::Task<void> AppSettings::writeInt(const QString &key, qint64 value)
{
    ensureWritable(key);
    if (!store().setInt(key, value))
        failWrite(key, QStringLiteral("the preferences file cannot be written"));
    co_return;
}

// Like the other coroutine setters, it takes its string by value, so the coroutine frame owns it
// across the await.
QCoro::Task<void> AppSettings::setLanguage(QString language)
{
    m_language = language;
    co_await writeString(PrefKeys::language, language);
    emit changed();
}

QCoro::Task<void> AppSettings::setPlaylistId(QString playlistId)
{
    m_playlist = playlistId;
    co_await writeString(PrefKeys::playlist, playlistId);
    emit changed();
}

QCoro::Task<void> AppSettings::setAspect(QString aspect)
{
    m_aspect = aspect;
    co_await writeString(PrefKeys::aspect, aspect);
    emit changed();
}

// Moves the stream to the front of the recent list without duplicates: recording c on [a, b, c]
// gives [c, a, b]. An empty id is ignored. The last id and the list are two separate writes, so a
// failure in the second leaves the first stored.
QCoro::Task<void> AppSettings::recordRecentLive(QString streamId)
{
    if (streamId.isEmpty())
        co_return;
    m_lastLiveId = streamId;
    co_await writeString(PrefKeys::lastLiveId, streamId);
    QStringList recent{streamId};
    for (const QString &id : std::as_const(m_recentLiveIds)) {
        if (id != streamId)
            recent.append(id);
    }
    // The oldest ids sit at the end, so a 41st entry pushes out the one used longest ago.
    if (recent.size() > kMaxRecentLive)
        recent = recent.mid(0, kMaxRecentLive);
    m_recentLiveIds = recent;
    co_await writeStringList(PrefKeys::recentLiveIds, recent);
    emit changed();
}

QCoro::Task<void> AppSettings::toggleVodFavourite(QString id)
{
    m_vodFavs = toggled(m_vodFavs, id);
    co_await writeStringList(PrefKeys::vodFavs, m_vodFavs);
    emit changed();
}

QCoro::Task<void> AppSettings::toggleRadioFavourite(QString stationId)
{
    m_radioFavs = toggled(m_radioFavs, stationId);
    co_await writeStringList(PrefKeys::radioFavs, m_radioFavs);
    emit changed();
}

QCoro::Task<void> AppSettings::setAutoFallback(bool on)
{
    m_autoFallback = on;
    co_await writeBool(PrefKeys::autoFallback, on);
    emit changed();
}

QCoro::Task<void> AppSettings::setHardwareAcceleration(bool on)
{
    m_hardwareAcceleration = on;
    co_await writeBool(PrefKeys::hardwareAcceleration, on);
    emit changed();
}

QCoro::Task<void> AppSettings::cycleBufferDuration()
{
    qint64 next = 3000;
    // A duration outside the cycle is not found and becomes 3000. Otherwise the next step is
    // taken, wrapping at the end: 3000 gives 5000, and 8000 gives 1500.
    const auto *found = std::find(std::begin(kBufferCycle), std::end(kBufferCycle), m_bufferDurationMs);
    if (found != std::end(kBufferCycle))
        next = (found + 1 == std::end(kBufferCycle)) ? kBufferCycle[0] : *(found + 1);
    m_bufferDurationMs = next;
    co_await setBufferDuration(next);
    emit changed();
}

// Only writes the value; cycleBufferDuration sets the member before calling it and emits changed
// after it.
QCoro::Task<void> AppSettings::setBufferDuration(qint64 ms)
{
    co_await writeInt(PrefKeys::bufferDurationMs, ms);
}

QCoro::Task<void> AppSettings::toggleStartup()
{
    m_startup = !m_startup;
    co_await writeBool(PrefKeys::startup, m_startup);
    emit changed();
}

QCoro::Task<void> AppSettings::cycleSort(QString which)
{
    const bool categories = which == u"sortCat";
    // A reference to the member itself, so the steps below change the setting in place. Any name
    // other than "sortCat" selects the list order.
    QString &order = categories ? m_sortCat : m_sortList;
    if (order == u"Default")
        order = QStringLiteral("A-Z");
    else if (order == u"A-Z")
        order = QStringLiteral("Z-A");
    else
        order = QStringLiteral("Default");
    co_await writeString(categories ? PrefKeys::sortCat : PrefKeys::sortList, order);
    emit changed();
}

QCoro::Task<void> AppSettings::toggleSearchInCategory()
{
    m_searchCat = !m_searchCat;
    co_await writeBool(PrefKeys::searchCat, m_searchCat);
    emit changed();
}

QCoro::Task<void> AppSettings::toggleLockMac()
{
    m_lockMac = !m_lockMac;
    co_await writeBool(PrefKeys::lockMac, m_lockMac);
    emit changed();
}

QCoro::Task<void> AppSettings::toggleCodec()
{
    // Any stored value other than "Player 2" switches to "Player 2".
    m_codec = m_codec == u"Player 2" ? QStringLiteral("Player 1") : QStringLiteral("Player 2");
    co_await writeString(PrefKeys::codec, m_codec);
    emit changed();
}

QCoro::Task<void> AppSettings::setParentalEnabled(bool on)
{
    m_parental.enabled = on;
    // Turning the control off forgets the unlocks, so turning it on again starts with every lock
    // in force.
    if (!on)
        m_parental.unlockedKeys.clear();
    co_await writeBool(PrefKeys::parentalEnabled, on);
    emit changed();
}

QCoro::Task<bool> AppSettings::setParentalPin(QString pin)
{
    const bool accepted = m_parental.setPinHash(pin);
    // Writes pinHash as it stands after the call, whether or not the PIN was accepted; the caller
    // learns that from the returned bool.
    co_await writeString(PrefKeys::parentalPinHash, m_parental.pinHash);
    emit changed();
    co_return accepted;
}

// Gives a store without a PIN the build's default and leaves an existing one alone. Call it after
// load(): before that, pinHash does not yet reflect the stored value and the write is refused.
QCoro::Task<void> AppSettings::ensureDefaultPin()
{
    if (!m_parental.pinHash.isEmpty())
        co_return;
    if (!m_parental.setPinHash(BuildSettings::current().defaultPin)) {
        // A build whose default PIN is not four figures cannot store it.
        AppLog::instance().error(kTag, QStringLiteral("the default PIN of this build is not four figures"));
        co_return;
    }
    co_await writeString(PrefKeys::parentalPinHash, m_parental.pinHash);
    emit changed();
}

QCoro::Task<void> AppSettings::setStreamLocked(QString streamId, bool lock)
{
    m_parental.setStreamLocked(streamId, lock);
    co_await persistParental();
}

QCoro::Task<void> AppSettings::setCategoryLocked(QString section, QString categoryId, bool lock)
{
    m_parental.setCategoryLocked(section, categoryId, lock);
    co_await persistParental();
}

// Writes the enabled flag and the whole set of locked keys after any change of a lock. A QSet has
// no fixed order, so the keys are sorted to store equal sets as equal lists. Unlocked keys are
// left out on purpose of the write.
QCoro::Task<void> AppSettings::persistParental()
{
    co_await writeBool(PrefKeys::parentalEnabled, m_parental.enabled);
    co_await writeStringList(PrefKeys::lockedCategories, m_parental.sortedLockedKeys());
    emit changed();
}

// Changes memory only, so it needs no await and works without a writable store; the unlock ends
// when the parental control is turned off or the settings are loaded again.
void AppSettings::unlockStream(const QString &streamId)
{
    m_parental.unlockStream(streamId);
    emit changed();
}

void AppSettings::unlockCategory(const QString &section, const QString &categoryId)
{
    m_parental.unlockCategory(section, categoryId);
    emit changed();
}

// Cuts every connection from this object's signals but does not delete it: a setter still waiting
// on its write can finish, and its changed signal then reaches no earlier listener.
void AppSettings::dispose()
{
    disconnect(this, nullptr, nullptr, nullptr);
}
