#include "components/art_cache_manager.h"

#include "core/json.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace {

const QString kCacheKey = QStringLiteral("tarvelionArt");
ArtCacheManager *g_instance = nullptr;
bool g_instanceOwned = false;

QImage decodeFrom(QIODevice *device, ArtRole role)
{
    QImageReader reader(device);
    const QSize source = reader.size();
    const QSize target = artScaledSize(source, role);
    if (target.isValid())
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Formats that do not tell their size up front are brought down after.
    const QSize box = artRoleSize(role);
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// Writes the (already small) image beside the others; the rename makes a
// half-written file impossible to read.
qint64 storeImage(const QImage &image, const QString &folder, const QString &fileName)
{
    if (!QDir().mkpath(folder))
        return -1;
    QSaveFile file(folder + QLatin1Char('/') + fileName);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    const bool alpha = image.hasAlphaChannel();
    if (!image.save(&file, alpha ? "PNG" : "JPG", alpha ? -1 : 90))
        return -1;
    const qint64 size = file.size();
    return file.commit() ? size : -1;
}

bool isCacheFileName(const QString &name)
{
    return name.size() == 40
        && std::all_of(name.begin(), name.end(), [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

} // namespace

bool isHttpUrl(const QString &text)
{
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"));
}

QString artCacheDirectory()
{
    const QString folder = QDir::tempPath() + QLatin1Char('/') + kCacheKey;
    return QDir().mkpath(folder) ? folder : QString();
}

QString artCacheIndexPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + kCacheKey + QStringLiteral(".json");
}

QString artCacheFileName(const QString &url, ArtRole role)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(artRoleName(role).toUtf8());
    hash.addData(QByteArrayView("\n"));
    hash.addData(url.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

QImage decodeArt(const QByteArray &bytes, ArtRole role)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodeFrom(&buffer, role);
}

ArtCacheConfig ArtCacheConfig::production()
{
    ArtCacheConfig config;
    config.fileFolder = QDir::tempPath() + QLatin1Char('/') + kCacheKey;
    config.indexPath = artCacheIndexPath();
    return config;
}

ArtCacheManager::ArtCacheManager(ArtCacheConfig config, QNetworkAccessManager *network, QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_network(network)
{
    if (!m_network) {
        m_ownNetwork = std::make_unique<QNetworkAccessManager>();
        m_network = m_ownNetwork.get();
    }
    // Decoding is short but CPU-bound; a pool of its own keeps a screen full
    // of posters from starving other background work.
    m_pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
    m_indexTimer.setSingleShot(true);
    connect(&m_indexTimer, &QTimer::timeout, this, &ArtCacheManager::saveIndex);
    loadIndex();
}

ArtCacheManager::~ArtCacheManager()
{
    if (g_instance == this)
        g_instance = nullptr;
    m_pool.waitForDone();
    // Whoever still waits hears now that no image comes (an image response
    // of a view left waiting would never finish, and never be freed).
    const auto jobs = std::exchange(m_jobs, {});
    m_ticketKeys.clear();
    for (const auto &job : jobs) {
        for (const Callback &done : std::as_const(job->waiters))
            if (done)
                done({});
    }
    if (m_indexTimer.isActive())
        saveIndex();
}

ArtCacheManager *ArtCacheManager::instance()
{
    if (!g_instance) {
        g_instance = new ArtCacheManager(ArtCacheConfig::production(), nullptr, QCoreApplication::instance());
        g_instanceOwned = true;
    }
    return g_instance;
}

void ArtCacheManager::setInstance(ArtCacheManager *manager)
{
    if (g_instance && g_instanceOwned && g_instance != manager)
        delete g_instance;
    g_instance = manager;
    g_instanceOwned = false;
}

qint64 ArtCacheManager::nowMs() const
{
    return (m_config.now ? m_config.now() : QDateTime::currentDateTimeUtc()).toMSecsSinceEpoch();
}

bool ArtCacheManager::isStale(const Entry &entry) const
{
    return nowMs() - entry.lastUsedMs > m_config.stalePeriodMs;
}

void ArtCacheManager::loadIndex()
{
    QFile file(m_config.indexPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const JsonDoc doc = JsonDoc::parse(file.readAll());
    if (!doc.ok())
        return;
    QStringList staleFiles;
    for (const JsonView e : doc.root()[std::string_view("entries")].elements()) {
        const QString key = e["key"].toText();
        const auto role = artRoleFromName(e["role"].toText());
        // Only names the cache itself makes are taken: an edited index must
        // not point the cache at other files.
        if (!isCacheFileName(key) || !role)
            continue;
        Entry entry{*role, e["lastUsed"].toLooseInt().value_or(0), e["bytes"].toLooseInt().value_or(0)};
        if (isStale(entry))
            staleFiles << m_config.fileFolder + QLatin1Char('/') + key;
        else
            m_index.insert(key, entry);
    }
    if (!staleFiles.isEmpty()) {
        QThreadPool *pool = &m_pool;
        pool->start([staleFiles] {
            for (const QString &f : staleFiles)
                QFile::remove(f);
        });
        scheduleIndexWrite();
    }
    enforceEntryLimit();
}

void ArtCacheManager::saveIndex()
{
    m_indexTimer.stop();
    std::vector<std::pair<QString, Entry>> entries(m_index.keyValueBegin(), m_index.keyValueEnd());
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    OrderedJson list = OrderedJson::array();
    for (const auto &[key, entry] : entries) {
        list.push_back(OrderedJson{{"key", key.toStdString()},
                                   {"role", artRoleName(entry.role).toStdString()},
                                   {"lastUsed", entry.lastUsedMs},
                                   {"bytes", entry.bytes}});
    }
    OrderedJson doc{{"version", 1}, {"entries", std::move(list)}};
    QDir().mkpath(QFileInfo(m_config.indexPath).absolutePath());
    QSaveFile file(m_config.indexPath);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(toJsonBytes(doc));
        file.commit();
    }
}

void ArtCacheManager::waitForWorkers()
{
    // Worker results come back as queued calls: run them until none is left.
    do {
        m_pool.waitForDone();
        QCoreApplication::processEvents();
    } while (m_pool.activeThreadCount() > 0);
}

void ArtCacheManager::scheduleIndexWrite()
{
    if (!m_indexTimer.isActive())
        m_indexTimer.start(m_config.indexWriteDelayMs);
}

void ArtCacheManager::dropEntry(const QString &key)
{
    if (m_index.remove(key)) {
        QFile::remove(m_config.fileFolder + QLatin1Char('/') + key);
        scheduleIndexWrite();
    }
}

void ArtCacheManager::enforceEntryLimit()
{
    while (m_index.size() > m_config.maxEntries) {
        auto oldest = std::min_element(m_index.keyValueBegin(), m_index.keyValueEnd(), [](const auto &a, const auto &b) {
            return a.second.lastUsedMs < b.second.lastUsedMs;
        });
        // A copy: the key inside the index goes with the entry, and the
        // file is named by it after that.
        const QString key = (*oldest).first;
        dropEntry(key);
    }
}

bool ArtCacheManager::contains(const QString &url, ArtRole role) const
{
    return m_index.contains(artCacheFileName(url, role));
}

QString ArtCacheManager::filePath(const QString &url, ArtRole role) const
{
    return m_config.fileFolder + QLatin1Char('/') + artCacheFileName(url, role);
}

int ArtCacheManager::downloadsQueued() const
{
    return int(std::count_if(m_queue.begin(), m_queue.end(), [this](const QString &key) {
        const auto job = m_jobs.value(key);
        return job && job->queued && !job->waiters.isEmpty();
    }));
}

quint64 ArtCacheManager::fetch(const QString &url, ArtRole role, Callback done)
{
    if (!isHttpUrl(url)) {
        QMetaObject::invokeMethod(this, [done = std::move(done)] { done({}); }, Qt::QueuedConnection);
        return 0;
    }
    const QString key = artCacheFileName(url, role);
    const quint64 ticket = ++m_nextTicket;
    m_ticketKeys.insert(ticket, key);
    if (auto job = m_jobs.value(key)) {
        job->waiters.insert(ticket, std::move(done));
        return ticket;
    }
    auto job = std::make_shared<Job>();
    job->key = key;
    job->url = url;
    job->role = role;
    job->waiters.insert(ticket, std::move(done));
    m_jobs.insert(key, job);

    const auto it = m_index.constFind(key);
    if (it != m_index.constEnd() && !isStale(*it)) {
        readFromDisk(job);
    } else {
        if (it != m_index.constEnd())
            dropEntry(key);
        enqueue(job);
    }
    return ticket;
}

void ArtCacheManager::cancel(quint64 ticket)
{
    const QString key = m_ticketKeys.take(ticket);
    if (key.isEmpty())
        return;
    if (auto job = m_jobs.value(key)) {
        job->waiters.remove(ticket);
        if (job->waiters.isEmpty() && job->queued) {
            // Not started: nobody needs it any more (a fast scroll past
            // hundreds of posters must not leave hundreds of downloads).
            m_jobs.remove(key);
            m_queue.erase(std::remove(m_queue.begin(), m_queue.end(), key), m_queue.end());
        }
    }
}

void ArtCacheManager::readFromDisk(const std::shared_ptr<Job> &job)
{
    const QString path = m_config.fileFolder + QLatin1Char('/') + job->key;
    const ArtRole role = job->role;
    const QString key = job->key;
    QtConcurrent::run(&m_pool, [path, role] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QImage();
        return decodeFrom(&file, role);
    }).then(this, [this, key](const QImage &image) {
        const auto job = m_jobs.value(key);
        if (!image.isNull()) {
            if (auto it = m_index.find(key); it != m_index.end()) {
                it->lastUsedMs = nowMs();
                scheduleIndexWrite();
            }
            finish(key, image);
            return;
        }
        // Listed but gone (or unreadable): a miss, fetched again.
        dropEntry(key);
        if (job && !job->waiters.isEmpty())
            enqueue(job);
        else
            m_jobs.remove(key);
    });
}

void ArtCacheManager::enqueue(const std::shared_ptr<Job> &job)
{
    job->queued = true;
    m_queue.push_back(job->key);
    pump();
}

void ArtCacheManager::pump()
{
    while (m_inFlight < m_config.maxDownloads && !m_queue.empty()) {
        const QString key = m_queue.front();
        m_queue.pop_front();
        const auto job = m_jobs.value(key);
        if (!job || !job->queued)
            continue;
        if (job->waiters.isEmpty()) {
            m_jobs.remove(key);
            continue;
        }
        startDownload(job);
    }
}

void ArtCacheManager::startDownload(const std::shared_ptr<Job> &job)
{
    job->queued = false;
    ++m_inFlight;
    // A plain request: artwork hosts get no app headers.
    QNetworkReply *reply = m_network->get(QNetworkRequest(QUrl(job->url)));
    const QString key = job->key;
    connect(reply, &QNetworkReply::finished, this, [this, key, reply] { downloadFinished(key, reply); });
}

void ArtCacheManager::downloadFinished(const QString &key, QNetworkReply *reply)
{
    reply->deleteLater();
    --m_inFlight;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto job = m_jobs.value(key);
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299 || !job) {
        finish(key, {});
        pump();
        return;
    }
    const QByteArray bytes = reply->readAll();
    const ArtRole role = job->role;
    const QString folder = m_config.fileFolder;
    QtConcurrent::run(&m_pool, [bytes, role, folder, key] {
        Stored stored;
        stored.image = decodeArt(bytes, role);
        if (!stored.image.isNull()) {
            stored.bytes = storeImage(stored.image, folder, key);
            stored.saved = stored.bytes >= 0;
        }
        return stored;
    }).then(this, [this, key, role](const Stored &stored) {
        if (stored.saved) {
            m_index.insert(key, Entry{role, nowMs(), stored.bytes});
            enforceEntryLimit();
            scheduleIndexWrite();
        }
        finish(key, stored.image);
    });
    pump();
}

void ArtCacheManager::finish(const QString &key, const QImage &image)
{
    const auto job = m_jobs.take(key);
    if (!job)
        return;
    for (auto it = job->waiters.begin(); it != job->waiters.end(); ++it) {
        m_ticketKeys.remove(it.key());
        if (it.value())
            it.value()(image);
    }
}
