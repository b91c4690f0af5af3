#include "core/crash_log.h"

#include "core/app_log.h"
#include "core/log_sanitizer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTimeZone>

#include <cstdio>
#include <stdexcept>

namespace {

QMutex &fileMutex()
{
    static QMutex m;
    return m;
}

QString &overridePath()
{
    static QString p;
    return p;
}

} // namespace

QString exceptionText(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (const QString &s) {
        return s;
    } catch (const char *s) {
        return QString::fromUtf8(s);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString crashLogPath()
{
    {
        QMutexLocker lock(&fileMutex());
        if (!overridePath().isEmpty())
            return overridePath();
    }
    return QDir::toNativeSeparators(QDir::tempPath() + QStringLiteral("/tarvelion-crash.log"));
}

void setCrashLogPathForTesting(const QString &path)
{
    QMutexLocker lock(&fileMutex());
    overridePath() = path;
}

QString crashTimestamp(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    const auto us = duration_cast<microseconds>(time.time_since_epoch()).count();
    const qint64 ms = us / 1000 - (us % 1000 < 0 ? 1 : 0);
    const int micros = int(us - ms * 1000);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (micros != 0)
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return text;
}

void logFatal(const QString &tag, const QString &error, const std::optional<QString> &stack) noexcept
{
    try {
        QString entry = QStringLiteral("[") + tag + QStringLiteral("] ") + error;
        if (stack)
            entry += QStringLiteral("\n") + *stack;
        entry = sanitizeLogText(entry);

        // Straight to standard output: going through Qt's message handler
        // would feed the error hook that called us.
        const QByteArray line = (QStringLiteral("[Tarvelion][FATAL] ") + entry + QStringLiteral("\n")).toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);

        try {
            AppLog::instance().error(QStringLiteral("crash"), entry);
        } catch (...) {
        }

        try {
            const QByteArray record =
                (crashTimestamp(std::chrono::system_clock::now()) + QStringLiteral(" ") + entry + QStringLiteral("\n\n"))
                    .toUtf8();
            const QString path = crashLogPath();
            // One whole entry per append, even when several threads report at once.
            QMutexLocker lock(&fileMutex());
            QFile file(path);
            if (file.open(QIODevice::Append | QIODevice::WriteOnly)) {
                file.write(record);
                file.flush();
            }
        } catch (...) {
        }
    } catch (...) {
    }
}

void logFatal(const QString &tag, std::exception_ptr error) noexcept
{
    try {
        logFatal(tag, exceptionText(error));
    } catch (...) {
    }
}
