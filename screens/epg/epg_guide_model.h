#pragma once

// What the guide panel shows, fixed when it is given its listing: the
// programme on air then (with its progress at that moment) and the
// programmes that follow, one row each. The panel never refreshes while
// open, so nothing here moves with the clock.

#include "services/epg_types.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class EpgGuideModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // An EpgListing; anything else counts as an empty listing.
    Q_PROPERTY(QVariant listing READ listing WRITE setListing NOTIFY changed)
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY changed)
    Q_PROPERTY(QString currentTimeRange READ currentTimeRange NOTIFY changed)
    Q_PROPERTY(QString currentTitle READ currentTitle NOTIFY changed)
    Q_PROPERTY(QString currentDescription READ currentDescription NOTIFY changed)
    Q_PROPERTY(double currentProgress READ currentProgress NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
public:
    enum Role { StartRole = Qt::UserRole + 1, TitleRole };

    explicit EpgGuideModel(QObject *parent = nullptr);

    QVariant listing() const { return m_listing; }
    // Takes the listing as it stands now.
    void setListing(const QVariant &listing);
    // The same at a given moment.
    void show(const EpgListing &listing, const QDateTime &now);

    bool hasCurrent() const { return m_current.has_value(); }
    QString currentTimeRange() const { return m_current ? m_current->timeRange() : QString(); }
    QString currentTitle() const { return m_current ? m_current->title : QString(); }
    QString currentDescription() const { return m_current ? m_current->description : QString(); }
    double currentProgress() const { return m_currentProgress; }
    int count() const { return int(m_upcoming.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void changed();

private:
    QVariant m_listing;
    std::optional<EpgProgramme> m_current;
    double m_currentProgress = 0.0;
    QList<EpgProgramme> m_upcoming;
};
