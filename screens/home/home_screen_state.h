#pragma once

// The home screen's state: the header clock on the controller's clock, the
// layout of the stored setting, what the tiles show, and the flows behind
// the tiles and the menu: opening a section (pause the preview, hand the
// picture to the browse screen, push it, and on return take the picture back
// and restore a preview), the dialogs and the exit question.

#include "core/models.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class AppController;
class Clock;
class Timer;
class QDateTime;

// The four tile arrangements, named by what the setting may hold:
// "hero"/"hero_spotlight", "strip"/"cinematic_strip",
// "minimal"/"floating_minimal"; anything else (also "bento", "modern_bento",
// an empty or unknown value) is bento.
QString homeLayoutFor(const QString &setting);
// The date of the live tile: day/month/year, day and month of two figures.
QString homeDateText(const QDate &date);

// Pushes a page route and finishes once it is popped (false at once when it
// could not be pushed). Tests hand in their own to follow the flow.
using HomePagePusher = std::function<QCoro::Task<bool>(QObject *context, QUrl page, QVariantMap properties)>;

class HomeScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(AppController *controller READ controller WRITE setController NOTIFY controllerChanged REQUIRED)
    Q_PROPERTY(QString clockText READ clockText NOTIFY clockChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY clockChanged)
    Q_PROPERTY(bool previewShown READ previewShown NOTIFY previewShownChanged)
    Q_PROPERTY(bool opening READ opening NOTIFY openingChanged)
    Q_PROPERTY(QString layout READ layout NOTIFY viewChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY viewChanged)
    Q_PROPERTY(QString playlistName READ playlistName NOTIFY viewChanged)
    Q_PROPERTY(QString deviceMac READ deviceMac NOTIFY viewChanged)
    Q_PROPERTY(bool radioOnAir READ radioOnAir NOTIFY viewChanged)
    Q_PROPERTY(QString radioName READ radioName NOTIFY viewChanged)
    Q_PROPERTY(QString badgeLabel READ badgeLabel NOTIFY viewChanged)
    Q_PROPERTY(bool hasMovie READ hasMovie NOTIFY viewChanged)
    Q_PROPERTY(QString movieName READ movieName NOTIFY viewChanged)
    Q_PROPERTY(QString movieArtwork READ movieArtwork NOTIFY viewChanged)
    Q_PROPERTY(QString movieRating READ movieRating NOTIFY viewChanged)
    Q_PROPERTY(bool hasSeries READ hasSeries NOTIFY viewChanged)
    Q_PROPERTY(QString seriesName READ seriesName NOTIFY viewChanged)
    Q_PROPERTY(QString seriesArtwork READ seriesArtwork NOTIFY viewChanged)
    Q_PROPERTY(QString seriesRating READ seriesRating NOTIFY viewChanged)

public:
    static constexpr int clockRefreshMs = 15000;
    static const QUrl browsePage;
    static const QUrl playlistsPage;

    explicit HomeScreenState(QObject *parent = nullptr);
    ~HomeScreenState() override;

    AppController *controller() const { return m_controller; }
    void setController(AppController *controller);
    void setPagePusher(HomePagePusher pusher) { m_push = std::move(pusher); }

    QString clockText() const { return m_clockText; }
    QString dateText() const { return m_dateText; }
    bool previewShown() const { return m_previewShown; }
    bool opening() const { return m_opening; }
    QString layout() const { return m_view.layout; }
    bool refreshing() const { return m_view.refreshing; }
    QString playlistName() const { return m_view.playlistName; }
    QString deviceMac() const { return m_view.deviceMac; }
    bool radioOnAir() const { return m_view.radioOnAir; }
    QString radioName() const { return m_view.radioOnAir ? m_view.radioName : QString(); }
    QString badgeLabel() const { return m_view.radioOnAir ? QStringLiteral("RADIO") : QStringLiteral("LIVE"); }
    // The movies and series tiles show the first item of their list.
    bool hasMovie() const { return m_view.firstMovie.has_value(); }
    QString movieName() const { return hasMovie() ? m_view.firstMovie->name : QString(); }
    QString movieArtwork() const { return hasMovie() ? m_view.firstMovie->artworkUrl() : QString(); }
    QString movieRating() const { return hasMovie() ? m_view.firstMovie->rating : QString(); }
    bool hasSeries() const { return m_view.firstSeries.has_value(); }
    QString seriesName() const { return hasSeries() ? m_view.firstSeries->name : QString(); }
    QString seriesArtwork() const { return hasSeries() ? m_view.firstSeries->artworkUrl() : QString(); }
    QString seriesRating() const { return hasSeries() ? m_view.firstSeries->rating : QString(); }

    // Started once the view has built the state (or by a test): the clock
    // loop, the home surface and the preview.
    void start();
    bool started() const { return m_started; }

    // ---- user actions ----
    // A section tile: "live", "movie", "series" or "radio".
    Q_INVOKABLE void activateSection(const QString &kind);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void changePlaylist();
    Q_INVOKABLE void chooseLanguage();
    Q_INVOKABLE void timeShift();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void openAccount();
    Q_INVOKABLE void openLogs();
    // The power button and the back request: the exit question.
    Q_INVOKABLE void requestExit();
    // The language button's label for the language `languageId`.
    Q_INVOKABLE QString languageLabel(const QString &languageId) const;
    // The guarded build failed: logged with the screen's tag.
    Q_INVOKABLE void reportBuildFailure(const QString &error) const;

    // ---- the flows (awaitable for tests) ----
    // Completes when the user has come back and the preview is restored.
    QCoro::Task<void> openBrowse(QString kind);
    QCoro::Task<void> pausePreview();
    QCoro::Task<void> restoreLivePreview();
    // One tick of the clock loop.
    void tickClock();

    // QQmlParserStatus
    void classBegin() override {}
    void componentComplete() override;

signals:
    void controllerChanged();
    void clockChanged();
    void previewShownChanged();
    void openingChanged();
    void viewChanged();

private:
    struct ViewState {
        QString layout = QStringLiteral("bento");
        bool refreshing = false;
        QString playlistName;
        QString deviceMac;
        bool radioOnAir = false;
        QString radioName;
        std::optional<StreamItem> firstMovie;
        std::optional<StreamItem> firstSeries;
        bool operator==(const ViewState &) const;
    };
    ViewState readView() const;
    void onControllerChanged();
    void setPreviewShown(bool shown);
    void setOpening(bool opening);
    void setClockFrom(const QDateTime &now);
    void armStartupMarks();
    static void startFlow(std::function<QCoro::Task<void>()> flow);

    QPointer<AppController> m_controller;
    QMetaObject::Connection m_controllerListener;
    QMetaObject::Connection m_settingsListener;
    HomePagePusher m_push;
    std::unique_ptr<Timer> m_clockTimer;
    QString m_clockText;
    QString m_dateText;
    bool m_previewShown = true;
    bool m_opening = false;
    bool m_completed = false;
    bool m_started = false;
    ViewState m_view;
};
