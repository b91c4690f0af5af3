#pragma once

// A provider catalogue made up for tests, the benchmark and the demo
// backend: the six list replies of the player API with the field sets real
// providers send (names with country prefixes and years, numbers, category
// ids as text and in lists, icons, ratings in several forms, containers),
// deterministic for a given seed. Depends on Qt Core only.

#include <QByteArray>
#include <QString>

struct CatalogueShape {
    int liveCount = 300;
    int movieCount = 600;
    int seriesCount = 120;
    int liveCategories = 24;
    int movieCategories = 40;
    int seriesCategories = 20;
    quint64 seed = 20240611;
    // Icons and posters point here ("<artBase>/live/17.png" ...).
    QString artBase = QStringLiteral("http://127.0.0.1/art");
};

struct GeneratedCatalogue {
    QByteArray liveCategories;
    QByteArray liveStreams;
    QByteArray vodCategories;
    QByteArray vodStreams;
    QByteArray seriesCategories;
    QByteArray series;

    // The reply of one catalogue action ("get_live_streams", ...); empty for
    // any other action.
    QByteArray forAction(const QString &action) const;
    qint64 totalBytes() const;
};

GeneratedCatalogue generateCatalogue(const CatalogueShape &shape);

// Ids the generator gives: live 1..n, movies 100000+i, series 500000+i.
constexpr int kGeneratedMovieIdBase = 100000;
constexpr int kGeneratedSeriesIdBase = 500000;

// Details replies for one generated movie or series id, in the shapes of
// "get_vod_info" and "get_series_info" (seasons as an object of lists).
QByteArray generateVodInfo(const CatalogueShape &shape, const QString &vodId);
QByteArray generateSeriesInfo(const CatalogueShape &shape, const QString &seriesId);
