/*
 * Launches the reply server as a child process and turns the "port N" line it prints into URLs.
 * url() is of use only after start() has returned true, since the port stays 0 until then. A
 * failed start keeps its reason in the error text and may leave the child running, which the
 * destructor then ends.
 */
#include "tests/support/reply_server_process.h"

#include <QCoreApplication>

#ifndef TARVELION_REPLY_SERVER
#error "TARVELION_REPLY_SERVER names the reply server executable"
#endif

ReplyServerProcess::~ReplyServerProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The server ends when its input closes; a generous bound for a busy
    // machine, then it is killed.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(30000)) {
        m_process.kill();
        m_process.waitForFinished(30000);
    }
}

bool ReplyServerProcess::start(qint64 bytes)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(TARVELION_REPLY_SERVER), {QString::number(bytes)});
    if (!m_process.waitForStarted(30000)) {
        m_error = QStringLiteral("the reply server did not start: ") + m_process.errorString();
        return false;
    }
    // Its first line names the port; a bound no healthy start reaches.
    QByteArray line;
    // The line may arrive in pieces, so it is gathered up to its newline; the bound applies to
    // each wait, not to the loop.
    while (!line.endsWith('\n')) {
        if (!m_process.waitForReadyRead(60000)) {
            m_error = QStringLiteral("the reply server named no port");
            return false;
        }
        line += m_process.readAll();
    }
    const QList<QByteArray> words = line.trimmed().split(' ');
    bool ok = false;
    // "port 40123" gives 40123; other words leave ok false.
    if (words.size() == 2 && words[0] == "port")
        m_port = quint16(words[1].toUInt(&ok));
    if (!ok || m_port == 0) {
        m_error = QStringLiteral("the reply server said: ") + QString::fromUtf8(line);
        return false;
    }
    return true;
}

QString ReplyServerProcess::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}
