#pragma once

#include <QDeadlineTimer>

// The app's one client of the backend: the device calls, the provider player
// API, the radio directory and the programme guide all go through it. It
// holds two HTTP clients of the same kind (failover over logging): the main
// one for every call but the guide, and a separate guide client that a
// stream open replaces, together with the guide generation that tells a
// superseded guide call from a current one.
//
// The calls are defined beside their subjects: the device calls in
// api_client.cpp, the device playlist list in device_playlists.cpp, the
// provider and catalogue calls in provider_*.cpp, the radio directory in
// radio_*.cpp, the guide calls in epg_*.cpp.

#include "services/device_backend.h"
#include "core/json.h"
#include "core/device_playlist.h"
#include "core/device_status.h"
#include "services/http_client.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>

class LoggingHttpClient;

class ApiClient : public DeviceBackend {
public:
    // `logging` becomes the inner client of the main client (a new one when
    // null); the guide client gets a logging client of its own.
    explicit ApiClient(std::shared_ptr<LoggingHttpClient> logging = nullptr);
    ~ApiClient() override;

    ApiClient(const ApiClient &) = delete;
    ApiClient &operator=(const ApiClient &) = delete;

    // ---- clients ----
    std::shared_ptr<HttpClient> mainClient() const { return m_main; }
    std::shared_ptr<HttpClient> epgClient() const { return m_epg; }
    quint64 epgGeneration() const { return m_epgGeneration; }
    // Raises the guide generation, closes the guide client (its requests in
    // flight end as cancelled, which never counts against an origin) and puts
    // a new one in its place.
    void resetEpgClient();
    // Closes both clients.
    void close();

    // ---- device calls ----
    // The most one device call (the registration with its GET fallback, the
    // playlists, a playlist selection) may take in all, the reply read whole.
    // Each byte of a trickled reply resets the inactivity time-out, so
    // without this bound such a backend keeps the start-up on its splash for
    // ever; past it the call fails as a time-out, like a silent server.
    static constexpr int defaultDeviceCallDeadlineMs = 45000;
    void setDeviceCallDeadlineMs(int ms) { m_deviceCallDeadlineMs = ms; }
    int deviceCallDeadlineMs() const { return m_deviceCallDeadlineMs; }

    // POST of the registration; a GET of the same URL when the POST fails or
    // is answered with a server error. Fails when the GET fails or is
    // answered with a server error too. The reply is a JSON object ("{}" for
    // anything that is not an object).
    QCoro::Task<JsonDoc> registerDevice(QString deviceId, QString playlistId) override;
    DeviceStatus parseDeviceStatus(const QString &deviceId, JsonView reply, const QString &playlistId) override;

    // ---- device playlists ----
    QList<DevicePlaylist> parseDevicePlaylists(JsonView list) override;
    QCoro::Task<QList<DevicePlaylist>> fetchDevicePlaylists(QString deviceId) override;

    // ---- provider player API (provider_api.cpp) ----
    // GET of the provider API with "username", "password", "action" and then
    // `params` in their order, on the main client. A reply of status 400 or
    // more, invalid JSON and transport failures fail.
    // The reply when it is a JSON list; an empty list for any other value.
    QCoro::Task<JsonDoc> fetchList(QString action, QString password, QString userName);
    // The same request, with the reply body as UTF-8 (by the charset of its
    // content type) left for the caller to parse where it likes; a status of
    // 400 or more and transport failures fail.
    QCoro::Task<QByteArray> fetchListUtf8(QString action, QString password, QString userName);
    // The reply when it is a JSON object; an empty object for any other value.
    QCoro::Task<JsonDoc> callAction(QString action, QList<QPair<QString, QString>> params, QString password,
                                    QString userName);
    // The request URL of a provider action (also for the guide calls).
    static QUrl providerUrl(const QString &action, const QList<QPair<QString, QString>> &params,
                            const QString &password, const QString &userName);

    // ---- programme guide calls (epg_api.cpp) ----
    // GET of the provider API on the guide client with the single header
    // Accept "application/json". Fails with EpgAborted when the guide
    // generation moved on meanwhile (a stream open replaced the client),
    // otherwise with the transport or decoding failure. The reply when it is
    // a JSON object; an empty object for any other JSON value. A cancelled
    // token ends the request; the reply body may hold `maxBodyBytes`.
    QCoro::Task<JsonDoc> callEpgAction(QString action, QList<QPair<QString, QString>> params, QString password,
                                       QString userName, std::shared_ptr<HttpCancelToken> cancel = {},
                                       qint64 maxBodyBytes = ReplyLimit::small);
    // "get_short_epg" with "stream_id" and "limit" "10".
    QCoro::Task<JsonDoc> getShortEpg(QString password, QString channelId, QString userName,
                                     std::shared_ptr<HttpCancelToken> cancel = {});
    // "get_simple_data_table" with "stream_id" (the channel's full table).
    QCoro::Task<JsonDoc> getSimpleDataTable(QString password, QString channelId, QString userName,
                                            std::shared_ptr<HttpCancelToken> cancel = {});

    // ---- playlist selection (provider_playlist_select.cpp) ----
    // POST of {"mac", "playlist_id"}; fails with "playlist select failed (<status>)"
    // above 399, or with the reply's "error"/"message" when its "ok" or
    // "success" is JSON false.
    QCoro::Task<JsonDoc> selectPlaylist(QString deviceId, QString playlistId) override;

    // ---- radio directory (radio_directory.cpp) ----
    // The backend's station list; never fails (an empty list on any failure).
    QCoro::Task<QList<StreamItem>> fetchRadioDirectory();

private:
    std::shared_ptr<HttpClient> m_main;
    std::shared_ptr<HttpClient> m_epg;
    quint64 m_epgGeneration = 0;
    int m_deviceCallDeadlineMs = defaultDeviceCallDeadlineMs;
};

// A device call's request: `method` of `url` with the device headers and
// `body`, bounded as a small reply, ending by `deadline` at the latest.
// Fails at once as a time-out when the deadline has already passed.
HttpRequest deviceCallRequest(const QByteArray &method, const QUrl &url, const HttpHeaders &headers,
                              const QByteArray &body, const QDeadlineTimer &deadline);

// A backend reply with a status of 500 or more where a usable answer was
// needed (after the failover client's one resend).
class BackendStatusError : public std::runtime_error {
public:
    BackendStatusError(const QString &what, int status);
    int status() const { return m_status; }

private:
    int m_status;
};
