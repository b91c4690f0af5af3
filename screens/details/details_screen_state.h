#pragma once

// The state of the details screen of one movie or series: the details as
// loaded (or the fallback record after a failed load), the selected season,
// the season and episode lists, and the watch flow: which episode, whether to
// resume (the resume prompt), and the player page pushed over the screen with
// the video surface handed to it and back.

#include "app/app_controller.h"
#include "app/player_page.h"
#include "components/page_navigator.h"
#include "core/content_details.h"
#include "core/enums.h"
#include "screens/details/details_lists.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class DetailsScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(AppController *controller READ controller WRITE setController NOTIFY detailsChanged)
    // The StreamItem shown (a QVariant holding one, as pages are handed it).
    Q_PROPERTY(QVariant item READ itemVariant WRITE setItemVariant NOTIFY detailsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY detailsChanged)
    Q_PROPERTY(bool isSeries READ isSeries NOTIFY detailsChanged)
    Q_PROPERTY(QString selectedSeason READ selectedSeason NOTIFY detailsChanged)
    Q_PROPERTY(QString title READ title NOTIFY detailsChanged)
    Q_PROPERTY(bool titleRtl READ titleRtl NOTIFY detailsChanged)
    Q_PROPERTY(QString metaLine READ metaLine NOTIFY detailsChanged)
    Q_PROPERTY(QString cast READ cast NOTIFY detailsChanged)
    Q_PROPERTY(QString director READ director NOTIFY detailsChanged)
    Q_PROPERTY(QString ratingText READ ratingText NOTIFY detailsChanged)
    Q_PROPERTY(int filledStars READ filledStars NOTIFY detailsChanged)
    Q_PROPERTY(QString dateAdded READ dateAdded NOTIFY detailsChanged)
    Q_PROPERTY(QString plot READ plot NOTIFY detailsChanged)
    Q_PROPERTY(QString posterUrl READ posterUrl NOTIFY detailsChanged)
    Q_PROPERTY(QString backdropUrl READ backdropUrl NOTIFY detailsChanged)
    Q_PROPERTY(bool hasSeasons READ hasSeasons NOTIFY detailsChanged)
    Q_PROPERTY(bool favourite READ favourite NOTIFY favouriteChanged)
    Q_PROPERTY(SeasonChipModel *seasons READ seasons CONSTANT)
    Q_PROPERTY(EpisodeTileModel *episodes READ episodes CONSTANT)

public:
    // What the player page's start action plays.
    struct PlayRequest {
        StreamItem item;
        AppController::PlayOptions options;
    };
    // The prompt (the resume dialog by default): a choice, or none when dismissed.
    using ResumeAsker = std::function<QCoro::Task<std::optional<ResumeChoice>>(qint64 positionMs)>;
    // Starts what was chosen (by default: the player page with the play action).
    using PlaybackStarter = std::function<QCoro::Task<void>(PlayRequest request)>;

    explicit DetailsScreenState(QObject *parent = nullptr);
    ~DetailsScreenState() override;

    AppController *controller() const { return m_controller; }
    void setController(AppController *controller);
    const StreamItem &item() const { return m_item; }
    void setItem(const StreamItem &item);
    QVariant itemVariant() const { return QVariant::fromValue(m_item); }
    void setItemVariant(const QVariant &item);

    bool loading() const { return m_loading; }
    const std::optional<ContentDetails> &details() const { return m_details; }
    bool isSeries() const { return m_item.type == QLatin1String("series"); }
    const QString &selectedSeason() const { return m_selectedSeason; }
    QString title() const;
    bool titleRtl() const;
    QString metaLine() const;
    QString cast() const { return m_details ? m_details->cast : QString(); }
    QString director() const { return m_details ? m_details->director : QString(); }
    QString ratingText() const;
    int filledStars() const;
    QString dateAdded() const { return m_details ? m_details->dateAdded : QString(); }
    QString plot() const { return m_details ? m_details->plot : QString(); }
    QString posterUrl() const;
    QString backdropUrl() const;
    bool hasSeasons() const { return m_details && !m_details->seasons.isEmpty(); }
    bool favourite() const;
    SeasonChipModel *seasons() const { return m_seasons; }
    EpisodeTileModel *episodes() const { return m_episodes; }

    // ---- user actions ----
    // The watch button: the movie, or the series' resume target.
    Q_INVOKABLE void watch();
    // An episode tile of the current season.
    Q_INVOKABLE void watchEpisode(const QString &episodeId);
    // A season chip.
    Q_INVOKABLE void selectSeason(const QString &label);
    Q_INVOKABLE void toggleFavourite();

    // ---- the flows ----
    // Loads the details; a failure stores the fallback record. Never fails.
    QCoro::Task<void> loadDetails();
    // Plays the movie, or the episode (none: the series' resume target),
    // after the resume prompt when there is a resume point in progress.
    QCoro::Task<void> watchFlow(std::optional<EpisodeInfo> episode);
    // The start position: 0 without a resume point in progress, else what
    // the prompt chose; none when it was dismissed.
    QCoro::Task<std::optional<qint64>> askResume(bool isEpisode, QString id);
    // Pushes the player page with `action` as its start action, the video
    // surface handed to the player meanwhile and back afterwards (also when
    // the page could not be shown or a step failed; failures propagate).
    QCoro::Task<void> openPlayer(PageAction::Fn action);
    // The play action of a request: the controller's playItem.
    PageAction::Fn playAction(PlayRequest request) const;

    std::optional<EpisodeInfo> resumeTarget() const;
    const SeasonInfo *currentSeason() const;

    // For tests: what stands in for the dialog, the player page and its URL.
    void setResumeAsker(ResumeAsker asker) { m_askResume = std::move(asker); }
    void setPlaybackStarter(PlaybackStarter starter) { m_startPlayback = std::move(starter); }
    void setPlayerPage(const QUrl &url) { m_playerPage = url; }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void detailsChanged();
    void favouriteChanged();

private:
    void applyDetails(ContentDetails details);
    void setSelectedSeason(const QString &label);
    void rebuildLists();
    void onControllerChanged();

    QPointer<AppController> m_controller;
    QMetaObject::Connection m_controllerListener;
    StreamItem m_item;
    std::optional<ContentDetails> m_details;
    bool m_loading = true;
    bool m_started = false;
    bool m_fetched = false; // the details came from the provider
    bool m_favourite = false;
    QString m_selectedSeason;
    SeasonChipModel *m_seasons = nullptr;
    EpisodeTileModel *m_episodes = nullptr;
    ResumeAsker m_askResume;
    PlaybackStarter m_startPlayback;
    QUrl m_playerPage = kPlayerScreenPage;
};
