/*
 * Works out from a listing what is on air, what follows and whether the listing is too old to use.
 * The look-ups scan the programmes front to back and rely on their being sorted by start. Each
 * takes the time as an argument, so one `now` can serve several calls.
 */
#include "services/epg_types.h"

QString EpgProgramme::timeRange() const
{
    return formatClock(start) + QStringLiteral(" \u2013 ") + formatClock(end);
}

double EpgProgramme::progressAt(const QDateTime &time) const
{
    const qint64 startMs = start.toMSecsSinceEpoch();
    const qint64 endMs = end.toMSecsSinceEpoch();
    if (endMs <= startMs)
        return 0.0;
    const qint64 at = time.toMSecsSinceEpoch();
    if (at < startMs)
        return 0.0;
    if (at >= endMs)
        return 1.0;
    // 12 minutes into a 30-minute programme gives 0.4.
    return double(at - startMs) / double(endMs - startMs);
}

// End and description are left out, so entries that differ only there count as duplicates.
QString EpgProgramme::key() const
{
    return QString::number(start.toMSecsSinceEpoch()) + QLatin1Char(':') + title;
}

EpgListing EpgListing::empty(const QString &channelId, const QDateTime &now)
{
    return EpgListing{channelId, {}, now};
}

std::optional<EpgProgramme> EpgListing::current(const QDateTime &now) const
{
    for (const EpgProgramme &p : programmes) {
        // The end is exclusive: at 20:30 a programme ending then is over and one starting then is
        // on air.
        if (p.start <= now && now < p.end)
            return p;
    }
    return std::nullopt;
}

std::optional<EpgProgramme> EpgListing::nextAfter(const std::optional<EpgProgramme> &programme, const QDateTime &now) const
{
    if (!programme) {
        for (const EpgProgramme &p : programmes) {
            if (p.start > now)
                return p;
        }
        return std::nullopt;
    }
    for (qsizetype i = 0; i < programmes.size(); ++i) {
        const EpgProgramme &p = programmes.at(i);
        // Start and title suffice, so a programme taken from an older listing is still found after
        // its description changed.
        if (p.start == programme->start && p.title == programme->title) {
            if (i + 1 < programmes.size())
                return programmes.at(i + 1);
            break;
        }
    }
    for (const EpgProgramme &p : programmes) {
        if (p.start > programme->start)
            return p;
    }
    return std::nullopt;
}

QList<EpgProgramme> EpgListing::upcoming(const QDateTime &now) const
{
    const std::optional<EpgProgramme> onAir = current(now);
    // Counting from the start of the programme on air keeps overlapping ones: with 20:00–21:00 and
    // 20:15–21:30, the second is still listed at 20:30.
    const QDateTime after = onAir ? onAir->start : now;
    QList<EpgProgramme> out;
    for (const EpgProgramme &p : programmes) {
        // A listing may hold an entry that starts after the one on air yet
        // has already ended (overlapping or badly ordered entries): that is
        // past, not upcoming.
        if (p.start > after && p.end > now)
            out << p;
    }
    return out;
}

bool EpgListing::isStale(const QDateTime &now) const
{
    const auto maxAge = programmes.isEmpty() ? maxAgeEmpty : maxAgeWithProgrammes;
    const qint64 ageMs = fetchedAt.msecsTo(now);
    if (ageMs >= std::chrono::milliseconds(maxAge).count())
        return true;
    // A guide that has run out is stale before its three hours are up: fetched at 20:00 with the
    // last end at 21:00, it expires at 21:00.
    if (!programmes.isEmpty())
        return !(now < programmes.last().end);
    return false;
}

bool isEpgAborted(std::exception_ptr error)
{
    if (!error)
        return false;
    try {
        // Rethrowing is how the type behind an exception_ptr can be tested.
        std::rethrow_exception(error);
    } catch (const EpgAborted &) {
        return true;
    } catch (...) {
        return false;
    }
}

QString formatClock(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("HH:mm"));
}
