#pragma once

// The programme guide records shared by the EPG service, its calls and the
// screens that show now/next and the guide.

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <exception>
#include <optional>

// One programme. Parsing guarantees that end is after start; both are local
// date-times.
struct EpgProgramme {
    QString title;
    QString description;
    QDateTime start;
    QDateTime end;

    // "HH:mm – HH:mm" (a blank, an en dash, a blank).
    QString timeRange() const;
    // 0 before the start (or for a programme without duration), 1 from the
    // end on, otherwise the elapsed share of the duration.
    double progressAt(const QDateTime &time) const;
    // The key that tells duplicates apart: start in epoch milliseconds, ":"
    // and the title.
    QString key() const;

    bool operator==(const EpgProgramme &) const = default;
};

// The guide of one channel. The channel id is the channel's stream id.
struct EpgListing {
    QString channelId;
    QList<EpgProgramme> programmes; // sorted by start
    QDateTime fetchedAt;

    // A listing with programmes is trusted for three hours, an empty one (a
    // failed or empty fetch) for fifteen minutes, so a silent channel is not
    // asked again on every focus change.
    static constexpr std::chrono::minutes maxAgeWithProgrammes{180};
    static constexpr std::chrono::minutes maxAgeEmpty{15};

    static EpgListing empty(const QString &channelId, const QDateTime &now = QDateTime::currentDateTime());

    // The first programme on air at `now`.
    std::optional<EpgProgramme> current(const QDateTime &now = QDateTime::currentDateTime()) const;
    // Without a programme: the first one starting after `now`. With one: the
    // entry after it in the list (matched by start and title), else the first
    // one starting after it.
    std::optional<EpgProgramme> nextAfter(const std::optional<EpgProgramme> &programme,
                                          const QDateTime &now = QDateTime::currentDateTime()) const;
    bool isStale(const QDateTime &now = QDateTime::currentDateTime()) const;
    // What follows: with a programme on air at `now`, every programme that
    // starts after it; otherwise every one that starts after `now`; of
    // those only the ones that end after `now`. List order kept.
    QList<EpgProgramme> upcoming(const QDateTime &now = QDateTime::currentDateTime()) const;

    bool operator==(const EpgListing &) const = default;
};

// The end of an EPG call superseded by a newer EPG generation (a stream open
// replaced the EPG client). Callers drop it without logging.
class EpgAborted : public std::exception {
public:
    const char *what() const noexcept override { return "EpgAborted"; }
};

bool isEpgAborted(std::exception_ptr error);

// "HH:mm" of the local time, 24-hour clock.
QString formatClock(const QDateTime &time);
