/*
 * Answers whether a stream or category is locked and records changes to that, all through text
 * keys in two sets. A lock is in force while control is enabled, its key is in lockedKeys and it
 * is absent from unlockedKeys. The set and unlock methods skip ids that are empty or not lockable,
 * so such keys do not enter the sets through them.
 */
#include "core/parental_lock_state.h"

#include "core/pin_hash.h"

#include <algorithm>

QString ParentalLockState::streamKey(const QString &streamId)
{
    return QStringLiteral("stream:") + streamId;
}

QString ParentalLockState::categoryKey(const QString &section, const QString &categoryId)
{
    // Section "live" and id "5" give "live:5"; the section is not checked, and "stream" would
    // share keys with streams.
    return section + QLatin1Char(':') + categoryId;
}

bool ParentalLockState::isLockableCategory(const QString &categoryId)
{
    return !categoryId.isEmpty() && categoryId != u"all" && !categoryId.startsWith(QLatin1String("__"));
}

bool ParentalLockState::isStreamLocked(const QString &streamId) const
{
    if (!enabled || streamId.isEmpty())
        return false;
    const QString key = streamKey(streamId);
    return lockedKeys.contains(key) && !unlockedKeys.contains(key);
}

bool ParentalLockState::isCategoryLocked(const QString &section, const QString &categoryId) const
{
    if (!enabled || !isLockableCategory(categoryId))
        return false;
    const QString key = categoryKey(section, categoryId);
    return lockedKeys.contains(key) && !unlockedKeys.contains(key);
}

bool ParentalLockState::isItemLocked(const QString &categoryId, const QString &section, const QString &streamId) const
{
    // Either lock is enough: unlocking a stream does not open it while its category is still
    // locked.
    return isCategoryLocked(section, categoryId) || isStreamLocked(streamId);
}

bool ParentalLockState::isStreamMarked(const QString &streamId) const
{
    return !streamId.isEmpty() && lockedKeys.contains(streamKey(streamId));
}

bool ParentalLockState::isCategoryMarked(const QString &section, const QString &categoryId) const
{
    return isLockableCategory(categoryId) && lockedKeys.contains(categoryKey(section, categoryId));
}

void ParentalLockState::setKeyLocked(const QString &key, bool lock)
{
    if (lock) {
        lockedKeys.insert(key);
        enabled = true;
    } else {
        lockedKeys.remove(key);
    }
    // Runs for both cases: a key locked again must not stay open through an earlier unlock, and an
    // unmarked key must not keep one for the next lock.
    unlockedKeys.remove(key);
}

void ParentalLockState::setStreamLocked(const QString &streamId, bool lock)
{
    if (streamId.isEmpty())
        return;
    setKeyLocked(streamKey(streamId), lock);
}

void ParentalLockState::setCategoryLocked(const QString &section, const QString &categoryId, bool lock)
{
    if (!isLockableCategory(categoryId))
        return;
    setKeyLocked(categoryKey(section, categoryId), lock);
}

void ParentalLockState::unlockStream(const QString &streamId)
{
    if (!streamId.isEmpty())
        unlockedKeys.insert(streamKey(streamId));
}

void ParentalLockState::unlockCategory(const QString &section, const QString &categoryId)
{
    if (isLockableCategory(categoryId))
        unlockedKeys.insert(categoryKey(section, categoryId));
}

bool ParentalLockState::setPinHash(const QString &pin)
{
    // "12-34" passes as "1234", while "12a" shrinks to "12" and is refused before the old hash is
    // touched.
    const QString normalised = normalizePin(pin);
    if (!isValidPin(normalised))
        return false;
    pinHash = hashParentalPin(normalised);
    return true;
}

QStringList ParentalLockState::sortedLockedKeys() const
{
    // A QSet has no fixed order, so without the sort equal sets could give different lists.
    QStringList keys(lockedKeys.cbegin(), lockedKeys.cend());
    // QString's operator< compares UTF-16 code units, the order the stored
    // list has always had.
    std::sort(keys.begin(), keys.end());
    return keys;
}
