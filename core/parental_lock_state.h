#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The parental-control record held by AppSettings: the on/off flag, the hash
// of the PIN, the locked keys and the keys unlocked for the rest of the run.
//
// Streams and categories share one key space: "stream:<id>" for a stream and
// "<section>:<category id>" for a category ("live", "movie" or "series").
// "Locked" means the lock is in force now; "marked" means it is recorded,
// whether or not control is switched on.
struct ParentalLockState {
    bool enabled = false;
    QString pinHash;
    QSet<QString> lockedKeys;
    QSet<QString> unlockedKeys;

    static QString streamKey(const QString &streamId);
    static QString categoryKey(const QString &section, const QString &categoryId);
    // Synthetic sections (favourites, recent, continue watching: ids that begin
    // with "__") and "all" can never be locked.
    static bool isLockableCategory(const QString &categoryId);

    bool hasPin() const { return !pinHash.isEmpty(); }
    bool isStreamLocked(const QString &streamId) const;
    bool isCategoryLocked(const QString &section, const QString &categoryId) const;
    bool isItemLocked(const QString &categoryId, const QString &section, const QString &streamId) const;
    bool isStreamMarked(const QString &streamId) const;
    bool isCategoryMarked(const QString &section, const QString &categoryId) const;

    // Locking anything switches control on; removing a mark leaves the flag.
    void setStreamLocked(const QString &streamId, bool lock);
    void setCategoryLocked(const QString &section, const QString &categoryId, bool lock);
    // Unlocks until the app exits or control is switched off.
    void unlockStream(const QString &streamId);
    void unlockCategory(const QString &section, const QString &categoryId);
    // Stores the hash of the normalised PIN when it is four figures; returns
    // false (leaving the hash as it was) otherwise.
    bool setPinHash(const QString &pin);

    // The locked keys as they are stored: sorted by UTF-16 code units.
    QStringList sortedLockedKeys() const;

private:
    void setKeyLocked(const QString &key, bool lock);
};
