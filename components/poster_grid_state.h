#pragma once

// The logic behind PosterCard and PosterGrid: the card's title, the progress
// it shows, the grid's tile sizes and its jump to the selected item.

#include <QAbstractItemModel>
#include <QObject>
#include <QQuickItem>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>


// The name, then " - " and the year when there is a year and the name does
// not already hold it.
QString posterTitleText(const QString &name, const QString &year);
// Progress as the bar shows it: 0..1, and 0 for anything that is not a number.
double tileProgressValue(double value);

inline constexpr int kPosterColumns = 4;
inline constexpr double kPosterGap = 10;

// Tile width for the grid's inner width (its width less its side padding).
double posterTileWidth(double innerWidth);
// The distance between the tops of two rows in a grid `width` wide whose
// left and right padding together are `sidePadding`.
double posterRowStride(double width, double sidePadding);
// Where the row of item `index` starts, held to 0..maxExtent.
double posterScrollTarget(int index, double width, double sidePadding, double maxExtent);

class PosterLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString titleText(const QString &name, const QString &year) const { return posterTitleText(name, year); }
    Q_INVOKABLE double progressValue(double value) const { return tileProgressValue(value); }
    Q_INVOKABLE double tileWidth(double innerWidth) const { return posterTileWidth(innerWidth); }
    // The first of poster and icon that is an http address (as a StreamItem's artwork).
    Q_INVOKABLE QString artworkUrl(const QString &poster, const QString &icon) const;
};

// The poster grid's scroll state. It jumps to the selected item's row after
// the frame that follows the grid's first build, and again after the frame
// that follows a change of the selected id or of the number of items; a new
// list with the same count and the same id leaves the position alone.
class PosterGridState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The GridView (a Flickable) that scrolls.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(QAbstractItemModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString selectedId READ selectedId WRITE setSelectedId NOTIFY selectedIdChanged)
    // The whole grid's width, padding included.
    Q_PROPERTY(double gridWidth READ gridWidth WRITE setGridWidth NOTIFY gridWidthChanged)
    Q_PROPERTY(double leftPadding READ leftPadding WRITE setLeftPadding NOTIFY paddingChanged)
    Q_PROPERTY(double rightPadding READ rightPadding WRITE setRightPadding NOTIFY paddingChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit PosterGridState(QObject *parent = nullptr);

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    QAbstractItemModel *model() const { return m_model; }
    void setModel(QAbstractItemModel *model);
    QString selectedId() const { return m_selectedId; }
    void setSelectedId(const QString &id);
    double gridWidth() const { return m_gridWidth; }
    void setGridWidth(double w);
    double leftPadding() const { return m_leftPadding; }
    void setLeftPadding(double p);
    double rightPadding() const { return m_rightPadding; }
    void setRightPadding(double p);
    int count() const { return m_count; }

    void classBegin() override {}
    void componentComplete() override;

    // The row of the first item whose "id" role equals `id`; -1 when none.
    // A model that offers an invokable `int rowOfId(QString)` answers it
    // itself: the catalogue's list and filter models do, from tables built
    // with them, so a focus move costs no pass over the rows. Other models
    // are read row by row.
    Q_INVOKABLE int rowOfId(const QString &id) const;
    // The jump itself; answers whether it moved the view.
    Q_INVOKABLE bool scrollToSelected();

signals:
    void viewChanged();
    void modelChanged();
    void selectedIdChanged();
    void paddingChanged();
    void gridWidthChanged();
    void countChanged();
    // After each scheduled jump ran (tests wait for it).
    void scrollChecked();

private:
    void configurationChanged();
    void scheduleAfterNextFrame();
    void updateCount();

    QPointer<QQuickItem> m_view;
    QPointer<QAbstractItemModel> m_model;
    QString m_selectedId;
    double m_gridWidth = 0;
    double m_leftPadding = 0;
    double m_rightPadding = 0;
    int m_count = 0;
    int m_idRole = -1;
    bool m_modelFindsIds = false;
    // The configuration the last scheduled jump was for.
    bool m_built = false;
    QString m_lastId;
    int m_lastCount = -1;
    bool m_scheduled = false;
};
