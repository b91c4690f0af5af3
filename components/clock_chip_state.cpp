#include "components/clock_chip_state.h"

QString clockText(const QTime &time)
{
    return QStringLiteral("%1:%2").arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

ClockChipState::ClockChipState(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(refreshMs);
    connect(&m_timer, &QTimer::timeout, this, &ClockChipState::refresh);
}

QString ClockChipState::text()
{
    if (m_text.isEmpty())
        m_text = clockText(m_now ? m_now() : QTime::currentTime());
    return m_text;
}

void ClockChipState::refresh()
{
    m_text = clockText(m_now ? m_now() : QTime::currentTime());
    // Every tick rebuilds, whether or not the minute changed.
    emit textChanged();
}

void ClockChipState::setActive(bool on)
{
    if (on == m_timer.isActive())
        return;
    if (on) {
        // Back on screen: the time may have moved on while hidden.
        refresh();
        m_timer.start();
    } else {
        m_timer.stop();
    }
    emit activeChanged();
}
