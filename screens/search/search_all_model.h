#pragma once

// The rows of the search results' "all" scope as one list, so that one list
// view builds only the rows in view (and its cache extent): per non-empty
// kind a header, then the live channels one per row, or the movies and
// series four posters per row. A row's data comes from the hit models and
// follows their lock and progress changes.

#include <QAbstractListModel>
#include <QPointer>

#include <vector>

class StreamItemFilterModel;

class SearchAllModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, ScopeRole, LabelKeyRole, CountRole, HitRowRole, ItemRole, CardsRole };
    // What a row shows.
    enum class Kind { header, live, posters };

    explicit SearchAllModel(StreamItemFilterModel *live, StreamItemFilterModel *movies, StreamItemFilterModel *series,
                            QObject *parent = nullptr);

    // Lays the rows out again from the hit models' counts.
    void rebuild();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    static constexpr int kColumns = 4;

private:
    struct Row {
        Kind kind;
        int scope;  // Enums::SearchScope of the kind
        int first;  // the first hit row it shows
        int count;  // header: the kind's hits; live: 1; posters: up to four
    };
    StreamItemFilterModel *hitsOf(int scope) const;
    QVariantMap itemAt(StreamItemFilterModel *model, int row) const;

    std::vector<Row> m_rows;
    QPointer<StreamItemFilterModel> m_live, m_movies, m_series;
};
