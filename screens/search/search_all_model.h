#pragma once

// The rows of the search results' "all" scope as one list, so that one list
// view builds only the rows in view (and its cache extent): per non-empty
// kind a header, then the live channels one per row, or the movies and
// series four posters per row. A row's data comes from the hit models and
// follows their lock and progress changes.

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>
#include <vector>

class StreamItemFilterModel;

class SearchAllModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, ScopeRole, LabelKeyRole, CountRole, HitRowRole, ItemRole };
    // What a row shows.
    enum class Kind { header, live, posters };

    explicit SearchAllModel(StreamItemFilterModel *live, StreamItemFilterModel *movies, StreamItemFilterModel *series,
                            QObject *parent = nullptr);

    // Lays the rows out again from the hit models' rows; a kind's header
    // counts all its matches (live, movies, series), listed or not.
    void rebuild(const std::array<int, 3> &matchCounts);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    static constexpr int kColumns = 4;

private:
    struct Row {
        Kind kind;
        int scope;  // Enums::SearchScope of the kind
        int first;  // the first hit row it shows
        int count;  // header: the kind's matches; live: 1; posters: up to four
    };
    StreamItemFilterModel *hitsOf(int scope) const;
    QVariantMap itemAt(StreamItemFilterModel *model, int row) const;

    std::vector<Row> m_rows;
    QPointer<StreamItemFilterModel> m_live, m_movies, m_series;
};

// The posters of one row of the "all" list: `count` rows of a hit model from
// `first` on, with the hit model's roles, following its lock and progress
// changes.
class SearchHitRange : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractListModel *hits READ hits WRITE setHits NOTIFY rangeChanged)
    Q_PROPERTY(int first READ first WRITE setFirst NOTIFY rangeChanged)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY rangeChanged)
public:
    using QAbstractListModel::QAbstractListModel;

    QAbstractListModel *hits() const { return m_hits; }
    void setHits(QAbstractListModel *hits);
    int first() const { return m_first; }
    void setFirst(int first);
    int count() const { return m_count; }
    void setCount(int count);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void rangeChanged();

private:
    // Any change of the range or of the hit model's rows: the rows again.
    void reset(const std::function<void()> &change);

    QPointer<QAbstractListModel> m_hits;
    QList<QMetaObject::Connection> m_watch;
    int m_first = 0;
    int m_count = 0;
};
