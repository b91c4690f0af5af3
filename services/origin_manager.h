#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <memory>

class HttpClient;

// One configured backend origin: its id (1, 13 or 14) and base URL text.
struct BackendOrigin {
    int id = 0;
    QString url;
    bool operator==(const BackendOrigin &) const = default;
};

// The choice of the current backend origin for the whole process: the health
// probe at start-up, the stored choice, the switch after a failure, and the
// rewriting of request URLs onto the current origin. Lives on the GUI thread.
class OriginManager {
public:
    static constexpr int probeTimeoutMs = 2500;
    static inline const QString storedOriginKey = QStringLiteral("tq_resilience_origin_id");

    static OriginManager &instance();

    // (1, defaultBackendUrl), (13, secondOriginUrl), (14, thirdOriginUrl),
    // leaving out empty ones; read from the build settings on each call.
    QList<BackendOrigin> origins() const;
    // The hosts of the origins (lower case), without empty ones.
    QSet<QString> configuredHosts() const;

    // Probes the stored origin first, then the others in configured order,
    // and makes the first healthy one current; the first configured origin
    // when none is healthy.
    QCoro::Task<void> selectAtStartup();
    // A HEAD of the origin URL followed by the probe path, 2.5 s at most;
    // healthy when the status is below 500. Unhealthy without a probe path.
    QCoro::Task<bool> probe(QString originUrl);
    // Makes the origin current (one trailing "/" removed) and stores its id.
    void setCurrent(int id, const QString &url);
    // Switches to another origin than the one `failedUrl` went to and
    // answers true; false with fewer than two origins.
    bool failOver(const QUrl &failedUrl);
    // `url` moved onto the current origin's scheme, host and port, when its
    // host is one of the configured ones; unchanged otherwise.
    QUrl rewriteUrl(const QUrl &url) const;

    // "" until the start-up selection has chosen one.
    QString current() const { return m_current; }

    // Forgets the current origin and the probe client (tests).
    void resetForTesting();

private:
    OriginManager() = default;

    QString m_current;
    std::shared_ptr<HttpClient> m_probeClient;
};

// The base of every network call, as the remote theme download uses it: the
// current origin, else defaultBackendUrl, trimmed and with one trailing "/"
// removed.
QString backendBaseUrl();
// The same base exactly as stored (not trimmed, no "/" removed), which the
// device, provider and radio calls put their configured paths directly after.
QString backendRequestBase();
