/*
 * Records each call as one line of text and lets the test decide how it ends. The playback calls
 * all go through `reply`, which logs the record at once, waits if replies are held, and then
 * succeeds or throws.
 */
#include "tests/support/fake_media_player.h"

#include <QCoroSignal>

#include <stdexcept>

QStringList FakeMediaPlayer::commands() const
{
    QStringList out;
    for (const QString &c : calls) {
        if (c.startsWith(QLatin1String("command ")))
            out << c;
    }
    return out;
}

void FakeMediaPlayer::create(const PlayerPropertyList &properties)
{
    createdWith = properties;
    calls << QStringLiteral("create");
}

void FakeMediaPlayer::dispose()
{
    disposed = true;
    calls << QStringLiteral("dispose");
}

// `record` is taken by value so that it lives in the coroutine across the wait. One `released`
// signal resumes every reply held so far; clearing `holdReplies` alone frees none of them.
QCoro::Task<void> FakeMediaPlayer::reply(QString record)
{
    calls << record;
    if (holdReplies)
        co_await qCoro(this, &FakeMediaPlayer::released);
    // Checked after the wait, so a test can still choose the outcome of a held call.
    for (const QString &f : std::as_const(failing)) {
        if (record.startsWith(f))
            throw std::runtime_error(("scripted failure: " + record).toStdString());
    }
}

QCoro::Task<void> FakeMediaPlayer::setProperty(QString name, QString value)
{
    // Both places are filled in one pass, so a "%2" inside the name stays as it is.
    return reply(QStringLiteral("set %1=%2").arg(name, value));
}

QCoro::Task<void> FakeMediaPlayer::setPropertyList(QString name, QStringList values)
{
    return reply(QStringLiteral("list %1=[%2]").arg(name, values.join(QLatin1Char('|'))));
}

QCoro::Task<void> FakeMediaPlayer::command(QStringList words)
{
    return reply(QStringLiteral("command ") + words.join(QLatin1Char(' ')));
}

QCoro::Task<void> FakeMediaPlayer::play() { return reply(QStringLiteral("play")); }
QCoro::Task<void> FakeMediaPlayer::pause() { return reply(QStringLiteral("pause")); }
QCoro::Task<void> FakeMediaPlayer::playOrPause() { return reply(QStringLiteral("playOrPause")); }
QCoro::Task<void> FakeMediaPlayer::stop() { return reply(QStringLiteral("stop")); }
QCoro::Task<void> FakeMediaPlayer::seek(qint64 positionMs) { return reply(QStringLiteral("seek %1").arg(positionMs)); }
// The default number format drops trailing zeros: 1.0 is recorded as "rate 1" and 1.5 as "rate
// 1.5".
QCoro::Task<void> FakeMediaPlayer::setRate(double rate) { return reply(QStringLiteral("rate %1").arg(rate)); }
QCoro::Task<void> FakeMediaPlayer::setVolume(double volume) { return reply(QStringLiteral("volume %1").arg(volume)); }
QCoro::Task<void> FakeMediaPlayer::setAudioTrack(QString id) { return reply(QStringLiteral("aid ") + id); }
QCoro::Task<void> FakeMediaPlayer::setSubtitleTrack(QString id) { return reply(QStringLiteral("sid ") + id); }
