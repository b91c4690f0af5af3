#include "core/crash_log.h"

#include "core/app_log.h"
#include "core/log_sanitizer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStandardPaths>
#include <QTimeZone>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

namespace {

const QString kCrashLogName = QStringLiteral("tarvelion-crash.log");

#ifndef Q_OS_WIN
// The per-user runtime folder when it is usable: an absolute path to a
// folder of ours that nobody else may enter. Read directly rather than
// through QStandardPaths, which warns through the message handler (and so
// the error hook that may be calling us) and falls back to /tmp.
QString runtimeFolder()
{
    const QByteArray dir = qgetenv("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !dir.startsWith('/'))
        return {};
    struct stat st {};
    if (::stat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
        || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return {};
    return QFile::decodeName(dir);
}
#endif

} // namespace

QString crashLogPath()
{
    {
        QMutexLocker lock(&fileMutex());
        if (!overridePath().isEmpty())
            return overridePath();
    }
#ifdef Q_OS_WIN
    // The per-user temporary folder (%TEMP% under the user's profile).
    return QDir::toNativeSeparators(QDir::tempPath() + QLatin1Char('/') + kCrashLogName);
#else
    // Not the shared /tmp: there anyone could read the log, or put a link in
    // its place before the app first writes it.
    QString folder = runtimeFolder();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (folder.isEmpty())
        return {}; // no home folder: no file entry
    return folder + QLatin1Char('/') + kCrashLogName;
#endif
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

namespace {

// Appends one record; failures are ignored (the console line and the AppLog
// entry are already made).
void appendRecord(const QString &path, const QByteArray &record)
{
#ifdef Q_OS_WIN
    QFile file(path);
    if (file.open(QIODevice::Append | QIODevice::WriteOnly)) {
        file.write(record);
        file.flush();
    }
#else
    const QByteArray native = QFile::encodeName(path);
    const qsizetype slash = native.lastIndexOf('/');
    if (slash > 0) {
        // A missing cache folder is made for this user alone.
        const QByteArray folder = native.left(slash);
        struct stat st {};
        if (::stat(folder.constData(), &st) != 0) {
            const qsizetype parent = folder.lastIndexOf('/');
            if (parent > 0)
                QDir().mkpath(QFile::decodeName(folder.left(parent)));
            ::mkdir(folder.constData(), S_IRWXU);
        }
    }
    // Owner-only, and never through a link put in the log's place.
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return;
    const char *data = record.constData();
    qsizetype left = record.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        data += n;
        left -= n;
    }
    ::close(fd);
#endif
}

} // namespace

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
            appendRecord(path, record);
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
