#pragma once

// The seek preview of the player: key presses or a drag move a target that
// shows at once, and one seek follows when the preview is committed. Times
// are whole milliseconds, the player's own resolution.

#include <QString>
#include <QtGlobal>

// The position within the duration: the smaller of the two when the duration
// is known and the position not negative, otherwise 0.
qint64 clampToDuration(qint64 positionMs, qint64 durationMs);
// "mm:ss", or "hh:mm:ss" when hours are forced or above zero.
QString formatPlaybackTime(qint64 ms, bool forceHours);
// "+10s", "-30s", "60s" for no direction.
QString formatSignedSeconds(int seconds, int direction);
// Hours show in every time of the bar once the duration is an hour or more.
inline bool forceHoursFor(qint64 durationMs) { return durationMs >= 3600 * 1000; }

struct PlayerSeekState {
    qint64 base = 0;   // position at which the preview began
    qint64 target = 0; // position the preview will seek to
    int stepIndex = 0; // into the key steps 10, 30, 60 s
    int direction = 0; // -1 back, 0 none, +1 forward
    bool active = false;
    bool showStep = true; // the label shows the key step, else the offset (dragging)

    void reset();
    void begin(qint64 positionMs, qint64 durationMs);
    void dragTo(qint64 positionMs, qint64 durationMs);
    // One key press: presses in one direction grow the step 10, 30, 60 s; a
    // press the other way starts again from the playback position.
    void step(int dir, qint64 durationMs, qint64 positionMs);
    int stepSeconds() const;
    QString offsetLabel() const;
};
