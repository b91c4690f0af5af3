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
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <deque>
#include <functional>
#include <list>
#include <memory>

class QNetworkAccessManager;

// True when the text begins with "http://" or "https://", letter case as
// written (no trimming): anything else never reaches the network.
bool isHttpUrl(const QString &text);

// The folder "tarvelionArt" in the per-user cache folder (on Windows the
// per-user temporary folder, which is the user's own there), created when
// missing and readable by its owner alone. Empty when it cannot be had
// safely: a link in its place, a folder of another user, or no such folder.
// Never the shared temporary folder of a Unix machine, where another local
// user could plant a link or swap the images.
QString artCacheDirectory();
// Makes `folder` ready to store files in: created (owner-only) when missing;
// false when the path is a link, not a folder, or not the user's own.
bool prepareArtCacheFolder(const QString &folder);
// The index file "tarvelionArt.json" in the per-user application-data folder
// (the folder is created when missing).
QString artCacheIndexPath();

// The name of the cached file of an address in a role: a hash of both, so a
// provider's address never names a path on disk and one address kept for two
// roles is two files.
QString artCacheFileName(const QString &url, ArtRole role);
// True for a name the cache makes (artCacheFileName's 40 hexadecimal
// digits): the only files of its folder that the cache and the trim read or
// delete.
bool isArtCacheFileName(const QString &name);

// Why an image could not be had; empty when it was.
struct ArtDecodeResult {
    QImage image;
    QString failure;
};

// The bytes of one image are all there: a JPEG ends with its end marker after
// its last scan, a BMP holds all the pixel data its header announces, a GIF
// ends with its trailer, a PNG holds its end chunk. Readers of these formats
// hand out a partly grey image for cut bytes rather than an error. Other
// formats are left to their readers.
bool artBytesComplete(const QByteArray &bytes, const QByteArray &format);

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
    // A download is given up when no byte arrives for this long, and when it
    // has not ended this long after it started: a host that sends its headers
    // and then nothing must not hold a download slot for ever.
    int inactivityTimeoutMs = 10000;
    int overallTimeoutMs = 30000;
    // Larger bodies are cut off (and the fallback shown): artwork is never
    // this large, and a body that never ends must not grow without bound.
    qint64 maxDownloadBytes = 16ll * 1024 * 1024;
    // An image the reader cannot scale while decoding is decoded whole before
    // it is brought to its role's size: above this many pixels it is not
    // decoded at all. (A JPEG reader decodes at down to an eighth of each
    // side, so a JPEG counts what that decode costs.)
    qint64 maxDecodePixels = 16ll * 1000 * 1000;
    // The decoded images kept in memory, most recently used first, so a poster
    // scrolled back into view is neither read nor decoded again. Zero for
    // none.
    int memoryImages = 0;
    qint64 memoryBytes = 0;
    // The current time; the system clock when empty.
    std::function<QDateTime()> now;

    // The artwork folder, the index, and the decoded-image limits of
    // ImageCacheLimits::current() (set at start-up before the cache is made).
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
    // download that nobody waits for any more is dropped, also one that has
    // started (its slot goes to the next).
    void cancel(quint64 ticket);

    int entryCount() const { return int(m_index.size()); }
    bool contains(const QString &url, ArtRole role) const;
    QString filePath(const QString &url, ArtRole role) const;
    int downloadsInFlight() const { return m_inFlight; }
    int downloadsQueued() const;
    // Decoded images held in memory, and their bytes.
    int memoryCount() const { return int(m_memory.size()); }
    qint64 memoryBytesHeld() const { return m_memoryBytes; }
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
        // The running download: its body so far, the length its headers
        // announced (-1: none), its timers, and why it was given up.
        QPointer<QNetworkReply> reply;
        QByteArray body;
        qint64 expectedBytes = -1;
        std::unique_ptr<QTimer> idleTimer;
        std::unique_ptr<QTimer> overallTimer;
        QString failure;
        bool cancelled = false;
    };
    struct Stored {
        QImage image;
        QString failure;
        qint64 bytes = 0;
        bool saved = false;
    };
    struct Memory {
        QImage image;
        qint64 bytes = 0;
        std::list<QString>::iterator order;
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
    void readBody(const std::shared_ptr<Job> &job);
    void giveUp(const std::shared_ptr<Job> &job, const QString &why);
    void downloadFinished(const std::shared_ptr<Job> &job, QNetworkReply *reply);
    void finish(const QString &key, const QImage &image);
    void remember(const QString &key, const QImage &image);
    void forget(const QString &key);

    ArtCacheConfig m_config;
    QNetworkAccessManager *m_network = nullptr;
    std::unique_ptr<QNetworkAccessManager> m_ownNetwork;
    QThreadPool m_pool;
    QHash<QString, Entry> m_index;
    QHash<QString, std::shared_ptr<Job>> m_jobs;
    QHash<quint64, QString> m_ticketKeys;
    std::deque<QString> m_queue;
    QHash<QString, Memory> m_memory;
    std::list<QString> m_memoryOrder; // most recently used first
    qint64 m_memoryBytes = 0;
    int m_inFlight = 0;
    quint64 m_nextTicket = 0;
    QTimer m_indexTimer;
};

// Decodes `bytes` as an image no larger than the role's size (the decoder
// scales while it reads where the format allows). Null when it is no image,
// when its bytes are cut short, or when decoding it would take more than
// `maxPixels` (see ArtCacheConfig::maxDecodePixels).
ArtDecodeResult decodeArtImage(const QByteArray &bytes, ArtRole role, qint64 maxPixels = 16ll * 1000 * 1000);
