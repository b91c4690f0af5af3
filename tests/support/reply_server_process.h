#pragma once

// The reply server (tests/support/reply_server_main.cpp) in a process of its
// own, started for one test and ended with it.

#include <QProcess>
#include <QString>

class ReplyServerProcess {
public:
    ReplyServerProcess() = default;
    ~ReplyServerProcess();
    ReplyServerProcess(const ReplyServerProcess &) = delete;
    ReplyServerProcess &operator=(const ReplyServerProcess &) = delete;

    // Starts a server of replies of `bytes` bytes and waits for its port.
    bool start(qint64 bytes);
    QString errorText() const { return m_error; }
    // "http://127.0.0.1:port" followed by `path`.
    QString url(const QString &path) const;

private:
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};
