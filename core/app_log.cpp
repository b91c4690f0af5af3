/*
 * Collects diagnostic lines in a bounded list owned by one thread. add() stamps and sanitises on
 * the calling thread, then appends directly or posts the entry to the log's thread, where
 * addOnOwnThread trims the list and signals. The list has no lock, so reading, clearing and
 * exporting belong on that thread.
 */
#include "core/app_log.h"

#include "core/log_sanitizer.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStringList>
#include <QThread>

// The diagnostics lines, mirrored as developer output (already sanitised):
// QT_LOGGING_RULES="tarvelion.applog.debug=true" prints them as they come.
Q_LOGGING_CATEGORY(lcAppLog, "tarvelion.applog", QtWarningMsg)

QString diagLevelName(DiagLevel level)
{
    switch (level) {
    case DiagLevel::info:
        return QStringLiteral("info");
    case DiagLevel::warn:
        return QStringLiteral("warn");
    case DiagLevel::error:
        return QStringLiteral("error");
    }
    return {};
}

QString LogEntry::timeText() const
{
    return time.toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString LogEntry::format() const
{
    return timeText() + QStringLiteral(" [") + diagLevelName(level).toUpper() + QStringLiteral("] [") + tag
           + QStringLiteral("] ") + message;
}

AppLog::AppLog(QObject *parent) : QObject(parent) {}

AppLog &AppLog::instance()
{
    // Never destroyed: fatal errors may be reported while statics are torn down.
    static AppLog *log = [] {
        auto *l = new AppLog;
        // The first use may come from a worker thread; the move gives the log the application's
        // thread, whose event loop delivers queued entries.
        if (QCoreApplication *app = QCoreApplication::instance())
            l->moveToThread(app->thread());
        return l;
    }();
    return *log;
}

void AppLog::add(DiagLevel level, const QString &tag, const QString &message)
{
    // Built before the hand-over, so the time is that of the event, not of its delivery.
    LogEntry entry{QDateTime::currentDateTime(), level, tag, sanitizeLogText(message)};
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, entry] { addOnOwnThread(entry); }, Qt::QueuedConnection);
        return;
    }
    addOnOwnThread(std::move(entry));
}

void AppLog::addOnOwnThread(LogEntry entry)
{
    qCDebug(lcAppLog).noquote() << entry.format();
    m_entries.append(std::move(entry));
    // Drops the oldest entries from the front: with 501 held, one goes.
    if (m_entries.size() > capacity)
        m_entries.remove(0, m_entries.size() - capacity);
    emit changed();
}

void AppLog::clear()
{
    if (m_entries.isEmpty())
        return;
    m_entries.clear();
    emit changed();
}

QString AppLog::exportText() const
{
    QStringList lines;
    lines.reserve(m_entries.size());
    for (const LogEntry &e : m_entries)
        lines << e.format();
    return lines.join(QLatin1Char('\n'));
}
