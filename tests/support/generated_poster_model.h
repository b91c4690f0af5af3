#pragma once

// A plain list model of StreamItems with one role per StreamItem field, named
// as the field: the shape the catalogue's list models give the poster grid.
// For view tests and the grid benchmark.

#include "core/models.h"

#include <QAbstractListModel>
#include <QList>

class GeneratedPosterModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        NumRole,
        IconRole,
        CategoryIdRole,
        TypeRole,
        PosterRole,
        EpgChannelIdRole,
        RatingRole,
        YearRole,
        UrlRole,
        CountryRole,
        CountryCodeRole,
        RegionRole,
        BitrateRole,
        CodecRole,
        GenreRole,
    };

    explicit GeneratedPosterModel(QList<StreamItem> items = {}, QObject *parent = nullptr);

    // `count` movies "Movie <i>" with ids "m<i>", years and ratings; the
    // poster of item i is posterBase + "/poster/<i % posterVariety>.jpg" when
    // posterBase is given.
    static QList<StreamItem> generate(int count, const QString &posterBase = {}, int posterVariety = 1);

    void setItems(QList<StreamItem> items);
    // Row of the first item with that id, or -1 (the grid's fast look-up).
    Q_INVOKABLE int rowOfId(const QString &id) const;
    const QList<StreamItem> &items() const { return m_items; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<StreamItem> m_items;
};
