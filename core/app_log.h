#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

enum class DiagLevel { info, warn, error };

QString diagLevelName(DiagLevel level); // "info", "warn", "error"

// One diagnostic line. The message is already sanitised.
struct LogEntry {
    QDateTime time;
    DiagLevel level = DiagLevel::info;
    QString tag;
    QString message;

    // "HH:mm:ss.zzz", local time, no date.
    QString timeText() const;
    // timeText, " [LEVEL] [tag] ", message.
    QString format() const;
};

// The in-memory diagnostic log: the newest 500 entries of this run, shown and
// copied by the diagnostics dialog. Lives on the GUI thread; adds from other
// threads are handed over to it.
class AppLog : public QObject {
    Q_OBJECT
public:
    static constexpr int capacity = 500;

    static AppLog &instance();

    void add(DiagLevel level, const QString &tag, const QString &message);
    void info(const QString &tag, const QString &message) { add(DiagLevel::info, tag, message); }
    void warn(const QString &tag, const QString &message) { add(DiagLevel::warn, tag, message); }
    void error(const QString &tag, const QString &message) { add(DiagLevel::error, tag, message); }

    // A snapshot, oldest first.
    QList<LogEntry> entries() const { return m_entries; }
    int count() const { return int(m_entries.size()); }
    Q_INVOKABLE void clear();
    Q_INVOKABLE QString exportText() const;

signals:
    void changed();

private:
    explicit AppLog(QObject *parent = nullptr);
    void addOnOwnThread(LogEntry entry);

    QList<LogEntry> m_entries;
};
