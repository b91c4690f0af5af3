/*
 * Holds the arithmetic of a seek preview and the time texts, apart from any player or timer. A
 * preview starts through begin, dragTo or step, which pass the target through clampToDuration; the
 * caller reads target when it wants to seek. showStep decides whether offsetLabel gives the key
 * step or the distance from base.
 */
#include "screens/player/player_seek_state.h"

#include <algorithm>
#include <array>

qint64 clampToDuration(qint64 positionMs, qint64 durationMs)
{
    if (durationMs > 0 && positionMs >= 0)
        return std::min(positionMs, durationMs);
    return 0;
}

QString formatPlaybackTime(qint64 ms, bool forceHours)
{
    const qint64 total = std::max<qint64>(ms, 0) / 1000;
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 seconds = total % 60;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (forceHours || hours > 0)
        return two(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(seconds);
    return two(minutes) + QLatin1Char(':') + two(seconds);
}

QString formatSignedSeconds(int seconds, int direction)
{
    const QString sign = direction < 0 ? QStringLiteral("-") : direction > 0 ? QStringLiteral("+") : QString();
    return sign + QString::number(seconds) + QLatin1Char('s');
}

void PlayerSeekState::reset()
{
    active = false;
    stepIndex = 0;
    direction = 0;
    base = 0;
    target = 0;
    showStep = true;
}

void PlayerSeekState::begin(qint64 positionMs, qint64 durationMs)
{
    base = target = clampToDuration(positionMs, durationMs);
    stepIndex = 0;
    direction = 0;
    active = true;
    showStep = false;
}

void PlayerSeekState::dragTo(qint64 positionMs, qint64 durationMs)
{
    if (!active)
        begin(positionMs, durationMs);
    target = clampToDuration(positionMs, durationMs);
    // A target equal to base keeps the earlier direction; the drag label doesn't depend on it.
    if (base < target)
        direction = 1;
    else if (target < base)
        direction = -1;
    active = true;
    showStep = false;
}

void PlayerSeekState::step(int dir, qint64 durationMs, qint64 positionMs)
{
    // Without a known duration there is no range to move in, so the press ends the preview. The
    // old target stays behind, so check active before using it.
    if (durationMs <= 0 || dir == 0) {
        active = false;
        return;
    }
    // A reversal drops the old target. With playback at 100 s, two forward presses give 110 and
    // 140 s, and a back press then gives 90 s.
    if (!active || dir != direction) {
        base = target = clampToDuration(positionMs, durationMs);
        stepIndex = 0;
        direction = dir;
        active = true;
        showStep = true;
    } else {
        stepIndex = std::min(stepIndex + 1, 2);
    }
    target = clampToDuration(target + qint64(dir) * stepSeconds() * 1000, durationMs);
}

int PlayerSeekState::stepSeconds() const
{
    static constexpr std::array<int, 3> steps{10, 30, 60};
    return steps[size_t(std::clamp(stepIndex, 0, 2))];
}

QString PlayerSeekState::offsetLabel() const
{
    if (!showStep || direction == 0) {
        const qint64 n = (target - base) / 1000; // truncated toward zero
        if (n == 0)
            return QStringLiteral("0s");
        // QString::number writes the minus itself, so only the plus is added: 1900 ms before base
        // gives "-1s".
        return (n > 0 ? QStringLiteral("+") : QString()) + QString::number(n) + QLatin1Char('s');
    }
    return formatSignedSeconds(stepSeconds(), direction);
}
