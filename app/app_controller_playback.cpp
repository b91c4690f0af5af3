// The controller's play path: from a catalogue item to the URL the session
// opens (the series episode, the provider credentials), then what follows a
// live channel's open (its guide, the recent list). The session owns the
// open itself, the status, reconnects and stop.

#include "app/app_controller.h"

#include "core/app_log.h"
#include "core/app_settings.h"
#include "core/build_settings.h"
#include "core/crash_log.h"
#include "core/guarded_task.h"
#include "core/localisation.h"
#include "services/provider_credentials.h"
#include "services/stream_url.h"

namespace {
const QString kPlayer = QStringLiteral("player");
} // namespace

QString AppController::streamUnavailableText() const
{
    return lookupText(m_settings->language(), QStringLiteral("stream_unavailable"));
}

// Settles what to open in steps: played, which for a series becomes the episode, then the URL,
// then the open in the session. The item as chosen stays apart from played, since the zap list,
// the duplicate check and the guide work with it.
QCoro::Task<void> AppController::playItem(StreamItem item, PlayOptions options)
{
    // This copy of the shared flag can still be read after a wait in which the controller was
    // destroyed; a member cannot.
    const std::shared_ptr<bool> alive = m_alive;
    const QString kind = item.type;
    StreamItem played = item;
    QString extension;

    if (kind == QLatin1String("series")) {
        QString episodeId = options.episodeId;
        // An episode given by the caller wins; the provider is asked for the first one only when
        // none was given.
        if (episodeId.isEmpty() && m_deps.playback) {
            std::exception_ptr failure;
            try {
                const std::shared_ptr<PlaybackServices> services = m_deps.playback;
                episodeId = co_await services->firstEpisodeId(providerCredentials(m_deviceStatus), item.id);
            } catch (...) {
                failure = std::current_exception();
            }
            // The flag is tested first because m_disposed is a member, readable only while the
            // controller exists.
            if (!*alive || m_disposed)
                co_return;
            // After a failed lookup play goes on with the series item itself, just as when the
            // provider has no episode.
            if (failure) {
                AppLog::instance().warn(kPlayer, QStringLiteral("series lookup failed: ") + exceptionText(failure));
                episodeId.clear();
            }
        }
        if (!episodeId.isEmpty()) {
            // Starts from an empty item so that the series' own url is not carried over; the
            // episode's URL is then built below from its id.
            played = StreamItem{};
            played.id = episodeId;
            played.name = item.name;
            played.num = item.num;
            played.icon = item.icon;
            played.categoryId = item.categoryId;
            played.poster = item.poster;
            played.epgChannelId = item.epgChannelId;
            played.rating = item.rating;
            played.year = item.year;
            played.type = QStringLiteral("series");
        }
        extension = options.containerExtension;
    } else if (!options.containerExtension.isEmpty()) {
        // Outside series, a given container extension also drops these details from what is
        // played; item still has them.
        played.country.clear();
        played.countryCode.clear();
        played.region.clear();
        played.bitrate.clear();
        played.codec.clear();
        played.genre.clear();
        extension = options.containerExtension;
    }

    // Done before the duplicate check, so a play that is skipped there still changes the list zap
    // steps through.
    if (options.zapList)
        m_controls->setZapList(*options.zapList, item);

    QString url = played.url;
    // An item with its own url is opened as it is; the base and the credentials matter only for a
    // built one.
    if (url.isEmpty()) {
        const ProviderCredentials credentials = providerCredentials(m_deviceStatus);
        const QString base = m_deps.playback ? m_deps.playback->streamBaseUrl() : BuildSettings::current().defaultBackendUrl;
        url = buildStreamUrl(base, streamKindFor(kind), credentials.userName, credentials.password, played.id,
                             streamExtensionFor(kind, extension));
    }

    if (m_session->skipDuplicate(item, url))
        co_return;

    PlaybackSession::Request request{item, played, url, extension, options.startPositionMs, options.season,
                                     options.episode};
    const bool current = co_await m_session->play(std::move(request));
    if (!*alive || m_disposed || !current || kind != QLatin1String("live"))
        co_return;

    // Remembers this open across the wait below: if another one starts while the recent list is
    // being saved, this item's guide is not loaded.
    const quint64 generation = m_session->openGeneration();
    m_guide->applyCachedNowNext(item);
    if (options.recordAsRecent) {
        std::exception_ptr failure;
        try {
            const QString channelId = item.id;
            co_await m_settings->recordRecentLive(channelId);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!*alive || m_disposed)
            co_return;
        if (failure)
            AppLog::instance().warn(kPlayer, QStringLiteral("recent channel not saved: ") + exceptionText(failure));
    }
    if (m_session->isCurrentOpen(generation))
        spawnGuarded(m_guide->loadEpgForChannel(item));
}

QCoro::Task<void> AppController::stopPlayback()
{
    // The titles belong to the stream that stops; a screen that reads them
    // after the stop must not show them for the stopped channel or another.
    m_guide->clearNowNext();
    QCoro::Task<void> stopped = m_session->stopPlayback();
    co_await std::move(stopped);
}

QCoro::Task<void> AppController::zap(int step)
{
    const std::optional<StreamItem> next = m_controls->stepZap(step);
    if (!next)
        co_return;
    PlayOptions options;
    // playItem hands this same list back to setZapList, now with the channel stepped to.
    options.zapList = m_controls->zapList();
    co_await playItem(*next, options);
}
