/*
 * Produces short test clips by running ffmpeg on pictures and tones it generates itself, so no
 * input media is needed. The public functions choose a file name and an argument list, and make()
 * runs ffmpeg and hands back the path, or an empty string on failure. The folder, the table of
 * finished names and the failure text are function-local statics, created at first use and shared
 * by all callers in the process. Calls block until ffmpeg ends, so the first request for a clip is
 * slow and later ones are lookups.
 */
#include "tests/support/media_fixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Handed out by reference so make() can overwrite it. A later success does not clear it, so read
// it only after an empty path came back.
QString &lastFailure()
{
    static QString text;
    return text;
}

// The name alone is the cache key: whatever changes the content must be part of it, as the length
// is in "live-20.ts". Two argument lists under one name would both yield the first file.
QString make(const QString &name, const QStringList &args)
{
    static QHash<QString, QString> made;
    if (made.contains(name))
        return made.value(name);
    const QString out = folder().filePath(name);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                             QStringLiteral("-y")}
                     + args + QStringList{out});
    // Waits at most two minutes. A program that cannot start also ends up here, and so does a run
    // that reports success but leaves an empty or missing file.
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0
        || !QFileInfo(out).size()) {
        lastFailure() = QString::fromLocal8Bit(ffmpeg.readAllStandardError()) + ffmpeg.errorString();
        // Failures are remembered too: asking again for this name returns empty at once instead of
        // running ffmpeg a second time.
        made.insert(name, QString());
        return {};
    }
    made.insert(name, out);
    return out;
}

// `source`: the lavfi video source without its rate.
QStringList tsArgs(int seconds, const QString &source, int frequency)
{
    // The rate is appended with a colon, so the source must already carry an option:
    // "testsrc=size=320x240" becomes "testsrc=size=320x240:rate=25". Both generators are endless;
    // -t is what ends the file. At 25 frames a second, -g 25 gives the one-second keyframe
    // spacing, and a zero scene-cut threshold keeps picture changes from adding keyframes in
    // between.
    return {QStringLiteral("-f"), QStringLiteral("lavfi"),
            QStringLiteral("-i"), source + QStringLiteral(":rate=25"),
            QStringLiteral("-f"), QStringLiteral("lavfi"),
            QStringLiteral("-i"), QStringLiteral("sine=frequency=%1:sample_rate=48000").arg(frequency),
            QStringLiteral("-t"), QString::number(seconds),
            QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
            QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
            // A keyframe every second, as a live channel sends them.
            QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-keyint_min"), QStringLiteral("25"),
            QStringLiteral("-sc_threshold"), QStringLiteral("0"),
            QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("64k"),
            QStringLiteral("-f"), QStringLiteral("mpegts")};
}
} // namespace

namespace MediaFixtures {

bool available()
{
    // Only looks for the program on the search path; nothing is run.
    return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
}

QString lastError()
{
    return lastFailure();
}

QString liveTs(int seconds)
{
    return make(QStringLiteral("live-%1.ts").arg(seconds),
                tsArgs(seconds, QStringLiteral("testsrc=size=320x240"), 440));
}

QString otherTs(int seconds)
{
    return make(QStringLiteral("other-%1.ts").arg(seconds),
                tsArgs(seconds, QStringLiteral("testsrc=size=480x270"), 660));
}

QString solidTs(const QString &rgb, int seconds)
{
    return make(QStringLiteral("solid-%1-%2.ts").arg(rgb).arg(seconds),
                tsArgs(seconds, QStringLiteral("color=c=0x%1:size=320x180").arg(rgb), 440));
}

QString tracksMkv()
{
    // If this file cannot be written, ffmpeg lacks its fourth input and the call ends in make()'s
    // failure path.
    const QString srt = folder().filePath(QStringLiteral("subs.srt"));
    QFile f(srt);
    if (f.open(QIODevice::WriteOnly)) {
        f.write("1\n00:00:00,000 --> 00:00:05,000\nHello\n\n2\n00:00:05,000 --> 00:00:10,000\nWorld\n");
        f.close();
    }
    // Inputs are numbered in the order given: 0 the picture, 1 and 2 the tones, 3 the subtitles.
    // The -map options refer to those numbers and fix the track order, which the a:0, a:1 and s:0
    // metadata then relies on.
    return make(QStringLiteral("tracks.mkv"),
                {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=320x240:rate=25"),
                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=48000"),
                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=880:sample_rate=48000"),
                 QStringLiteral("-i"), srt,
                 QStringLiteral("-t"), QStringLiteral("10"),
                 QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map"), QStringLiteral("1:a"),
                 QStringLiteral("-map"), QStringLiteral("2:a"), QStringLiteral("-map"), QStringLiteral("3:s"),
                 QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                 QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                 QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-ac"), QStringLiteral("2"),
                 QStringLiteral("-c:s"), QStringLiteral("srt"),
                 QStringLiteral("-metadata:s:a:0"), QStringLiteral("language=eng"),
                 QStringLiteral("-metadata:s:a:0"), QStringLiteral("title=English"),
                 QStringLiteral("-metadata:s:a:1"), QStringLiteral("language=fra"),
                 QStringLiteral("-metadata:s:a:1"), QStringLiteral("title=Fran\u00e7ais"),
                 QStringLiteral("-metadata:s:s:0"), QStringLiteral("language=eng"),
                 QStringLiteral("-f"), QStringLiteral("matroska")});
}

} // namespace MediaFixtures
