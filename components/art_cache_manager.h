#pragma once

// The one artwork cache of the process: downloads through one network
// manager, at most a few at a time; every image is brought down to its role's
// size off the GUI thread before it is stored or handed out, so the disk copy
// and the decoded image are both small. An index (a JSON file) remembers which
// images are on disk and when each was last used.
//
// A file the index lists may vanish at any time (the start-up trim works on
// the same folder in the background, or a user empties the temporary
// folder): a listed file that cannot be read is a cache miss and is fetched
// again, never a broken image.

#include "components/art_role.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// True when the text begins with "http://" or "https://", letter case as
// written (no trimming): anything else never reaches the network.
bool isHttpUrl(const QString &text);

// The per-user temporary folder joined with "tarvelionArt", created when
// missing. Empty when it cannot be created.
QString artCacheDirectory();
// The index file "tarvelionArt.json" in the per-user application-data folder
// (the folder is created when missing).
QString artCacheIndexPath();

// The name of the cached file of an address in a role: a hash of both, so a
// provider's address never names a path on disk and one address kept for two
// roles is two files.
QString artCacheFileName(const QString &url, ArtRole role);

struct ArtCacheConfig {
    QString fileFolder;
    QString indexPath;
    int maxEntries = 2000;
    // An entry not used for this long is dropped.
    qint64 stalePeriodMs = 14ll * 24 * 60 * 60 * 1000;
    int maxDownloads = 10;
    // How long changes to the index wait before it is written, so a screen
    // full of new images writes it once.
    int indexWriteDelayMs = 1000;
    // The current time; the system clock when empty.
    std::function<QDateTime()> now;

    static ArtCacheConfig production();
};

class ArtCacheManager : public QObject {
    Q_OBJECT

public:
    // Gets the image, or a null image when it cannot be had (not http(s), a
    // failed download, bytes that are no image). Always called later, on the
    // GUI thread, never from inside fetch; with a null image when the cache
    // goes away first.
    using Callback = std::function<void(const QImage &image)>;

    // `network` is used when given (not owned), else the cache makes its own.
    explicit ArtCacheManager(ArtCacheConfig config, QNetworkAccessManager *network = nullptr,
                             QObject *parent = nullptr);
    ~ArtCacheManager() override;

    // The process-wide cache, made on first use with the production settings
    // (call it first on the GUI thread). Tests may install their own.
    static ArtCacheManager *instance();
    static void setInstance(ArtCacheManager *manager);

    // Asks for `url` in `role`. Answers a ticket for cancel (0 when the
    // address is not http(s)). Requests for the same address and role share
    // one download.
    quint64 fetch(const QString &url, ArtRole role, Callback done);
    // The caller no longer wants the image: its callback is not called. A
    // download that nobody waits for any more and that has not started is
    // dropped; one that has started still fills the cache.
    void cancel(quint64 ticket);

    int entryCount() const { return int(m_index.size()); }
    bool contains(const QString &url, ArtRole role) const;
    QString filePath(const QString &url, ArtRole role) const;
    int downloadsInFlight() const { return m_inFlight; }
    int downloadsQueued() const;
    const ArtCacheConfig &config() const { return m_config; }

    // Writes the index now (it is otherwise written shortly after a change
    // and when the cache goes away).
    void saveIndex();
    // Waits until background decoding and file work has ended (tests).
    void waitForWorkers();

private:
    struct Entry {
        ArtRole role = ArtRole::poster;
        qint64 lastUsedMs = 0;
        qint64 bytes = 0;
    };
    struct Job {
        QString key;
        QString url;
        ArtRole role = ArtRole::poster;
        QHash<quint64, Callback> waiters;
        bool queued = false;
    };
    struct Stored {
        QImage image;
        qint64 bytes = 0;
        bool saved = false;
    };

    qint64 nowMs() const;
    bool isStale(const Entry &entry) const;
    void loadIndex();
    void scheduleIndexWrite();
    void dropEntry(const QString &key);
    void enforceEntryLimit();
    void readFromDisk(const std::shared_ptr<Job> &job);
    void enqueue(const std::shared_ptr<Job> &job);
    void pump();
    void startDownload(const std::shared_ptr<Job> &job);
    void downloadFinished(const QString &key, QNetworkReply *reply);
    void finish(const QString &key, const QImage &image);

    ArtCacheConfig m_config;
    QNetworkAccessManager *m_network = nullptr;
    std::unique_ptr<QNetworkAccessManager> m_ownNetwork;
    QThreadPool m_pool;
    QHash<QString, Entry> m_index;
    QHash<QString, std::shared_ptr<Job>> m_jobs;
    QHash<quint64, QString> m_ticketKeys;
    std::deque<QString> m_queue;
    int m_inFlight = 0;
    quint64 m_nextTicket = 0;
    QTimer m_indexTimer;
};

// Decodes `bytes` as an image no larger than the role's size (the decoder
// scales while it reads where the format allows). Null when it is no image.
QImage decodeArt(const QByteArray &bytes, ArtRole role);
