/*
 * Fetches artwork over HTTP and keeps scaled-down copies in memory and on disk, with a JSON index
 * of the disk files. A request tries memory, then the indexed file, then a queue of downloads;
 * requests for the same URL and role share one job in m_jobs, and finish() answers its waiters.
 * Reading, decoding and storing run on m_pool, while the maps, the queue and the counters hold no
 * lock and must be touched only on the manager's thread, where the worker results return.
 * downloadFinished gives each download slot back and calls pump() to fill it.
 */
#include "components/art_cache_manager.h"

#include "core/app_log.h"
#include "core/image_cache_limits.h"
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
#include <cstdlib>
#include <utility>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Names both the image folder and the index file, so a new value leaves the existing cache unread.
const QString kCacheKey = QStringLiteral("tarvelionArt");
const QString kLogTag = QStringLiteral("ArtCacheManager");
ArtCacheManager *g_instance = nullptr;
// True only while g_instance was made by instance(); setInstance() deletes no other manager.
bool g_instanceOwned = false;

// Reads four bytes, lowest first: 36 00 0C 00 gives 0x000C0036, or 786486. A read past the end
// gives 0 instead of touching memory outside the array.
quint32 le32(const QByteArray &b, qsizetype at)
{
    if (at + 4 > b.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 le16(const QByteArray &b, qsizetype at)
{
    if (at + 2 > b.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return quint16(p[0] | p[1] << 8);
}

// A run-length BMP is whole when its runs reach the end-of-bitmap mark.
bool rleComplete(const QByteArray &b, qsizetype at, bool fourBit)
{
    const auto *p = reinterpret_cast<const uchar *>(b.constData());
    const qsizetype n = b.size();
    // The data comes in byte pairs. A first byte of 0 makes the second one a command; running out
    // of bytes before command 1 means the file is cut short.
    while (at + 2 <= n) {
        const uchar count = p[at];
        const uchar value = p[at + 1];
        at += 2;
        if (count != 0)
            continue; // a run of `count` pixels
        if (value == 1)
            return true; // end of bitmap
        if (value == 0)
            continue; // end of line
        if (value == 2) {
            at += 2; // a jump
            continue;
        }
        // `value` pixels written out, padded to an even number of bytes.
        const qsizetype bytes = fourBit ? (value + 1) / 2 : value;
        // Five pixels in four-bit data take (5 + 1) / 2 = 3 bytes plus one of padding, so 4 are
        // skipped; in eight-bit data they take 5 plus one, so 6.
        at += bytes + (bytes & 1);
    }
    return false;
}

bool bmpComplete(const QByteArray &b)
{
    // The file header of 14 bytes and the shortest bitmap header of 12 make 26, which covers all
    // the reads of the short branch.
    if (b.size() < 26)
        return false;
    const quint32 offBits = le32(b, 10);
    const quint32 dibSize = le32(b, 14);
    qint64 width = 0, height = 0, bpp = 0, compression = 0, sizeImage = 0;
    if (dibSize == 12) {
        width = le16(b, 18);
        height = le16(b, 20);
        bpp = le16(b, 24);
    } else {
        // The longer header has at least 40 bytes after the first 14, hence 54.
        if (b.size() < 54)
            return false;
        width = qint32(le32(b, 18));
        // Read as signed, because a negative height marks rows stored from the top down; the size
        // check below takes the absolute value.
        height = qint32(le32(b, 22));
        bpp = le16(b, 28);
        compression = le32(b, 30);
        sizeImage = le32(b, 34);
    }
    switch (compression) {
    case 0: // plain rows
    case 3: // bit fields
    case 6: {
        // Rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8
        // words, so 32 bytes and not 30.
        const qint64 stride = ((std::abs(width) * bpp + 31) / 32) * 4;
        return qint64(b.size()) >= qint64(offBits) + stride * std::abs(height);
    }
    case 1:
    case 2:
        return rleComplete(b, offBits, compression == 2);
    default:
        // For other kinds of compression only the size the header declares can be checked; when it
        // declares none, the file passes.
        return sizeImage <= 0 || qint64(b.size()) >= qint64(offBits) + sizeImage;
    }
}

// Writes the (already small) image beside the others; the rename makes a
// half-written file impossible to read.
qint64 storeImage(const QImage &image, const QString &folder, const QString &fileName)
{
    // Checked before each write, since the folder can be deleted or replaced while the app runs. A
    // result of -1 means that nothing was stored.
    if (!prepareArtCacheFolder(folder))
        return -1;
    QSaveFile file(folder + QLatin1Char('/') + fileName);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    const bool alpha = image.hasAlphaChannel();
    // JPEG has no alpha channel, so images with one go to PNG, where -1 picks the default
    // compression. Returning before commit() discards the temporary file.
    if (!image.save(&file, alpha ? "PNG" : "JPG", alpha ? -1 : 90))
        return -1;
    // Taken before commit(), which closes the file.
    const qint64 size = file.size();
    return file.commit() ? size : -1;
}

QString mebibytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MiB");
}

} // namespace

bool isHttpUrl(const QString &text)
{
    // The comparison is case-sensitive, and every other scheme, local files included, is refused.
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"));
}

bool prepareArtCacheFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    QFileInfo info(folder);
    // A link is never followed: whoever planted it would choose where the
    // cache writes, and what the trim deletes.
    if (info.isSymLink())
        return false;
    if (!info.exists()) {
        if (!QDir().mkpath(folder))
            return false;
        // QFileInfo caches what it read, so without the refresh the checks below would still see a
        // missing folder.
        info.refresh();
        if (info.isSymLink())
            return false;
    }
    if (!info.isDir())
        return false;
#ifdef Q_OS_UNIX
    // The effective user must own the folder; setting the permissions below would not help if
    // someone else did.
    if (info.ownerId() != uint(::geteuid()))
        return false;
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // Qt reports the rights of the current user apart from those of the owner. Both are masked
    // out, so only group or other rights trigger the change: mode 0755 becomes 0700, while 0700 is
    // left alone.
    if ((info.permissions() & ~(ownerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser))
        && !QFile::setPermissions(folder, ownerOnly))
        return false;
#endif
    return true;
}

// Gives the prepared image folder, or an empty string when there is none to use. The manager reads
// an empty folder as "keep nothing on disk" and then works from memory and the network.
QString artCacheDirectory()
{
#ifdef Q_OS_WIN
    // The temporary folder of a Windows user is that user's own.
    const QString base = QDir::tempPath();
#else
    // The temporary folder of a Unix machine is shared by all its users.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
#endif
    if (base.isEmpty())
        return {};
    const QString folder = base + QLatin1Char('/') + kCacheKey;
    if (!prepareArtCacheFolder(folder)) {
        AppLog::instance().warn(kLogTag, QStringLiteral("the artwork folder %1 is a link, not a folder or not the "
                                                        "user's own: artwork is not kept on disk")
                                             .arg(folder));
        return {};
    }
    return folder;
}

QString artCacheIndexPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + kCacheKey + QStringLiteral(".json");
}

QString artCacheFileName(const QString &url, ArtRole role)
{
    // The name is the SHA-1 of role, newline and URL as 40 hex digits, so one URL has a separate
    // file for each role. It carries no extension; the reader finds the format from the content.
    // Any change to the input orphans the files already stored.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(artRoleName(role).toUtf8());
    hash.addData(QByteArrayView("\n"));
    hash.addData(url.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

bool isArtCacheFileName(const QString &name)
{
    // Exactly the form artCacheFileName produces. Slashes and dots fail the test, so a name that
    // passes cannot lead out of the cache folder.
    return name.size() == 40
        && std::all_of(name.begin(), name.end(), [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

bool artBytesComplete(const QByteArray &bytes, const QByteArray &format)
{
    if (format == "jpeg" || format == "jpg") {
        // Entropy-coded data never holds these two markers, so the end
        // marker must follow the start of the last scan.
        const qsizetype scan = bytes.lastIndexOf(QByteArrayView("\xFF\xDA"));
        return scan >= 0 && bytes.lastIndexOf(QByteArrayView("\xFF\xD9")) > scan;
    }
    if (format == "bmp" || format == "dib")
        return bmpComplete(bytes);
    // A GIF ends with the trailer byte 0x3B, which is the semicolon.
    if (format == "gif")
        return bytes.endsWith(';');
    // IEND is the closing chunk of a PNG, so its absence shows a missing tail.
    if (format == "png")
        return bytes.contains(QByteArrayView("IEND"));
    return true;
}

// Has three outcomes: an image, a failure text worth logging, or neither when the bytes are not a
// readable image. The size and completeness checks come before read(), so a refused image costs no
// full decode. It touches no manager state and can run on any worker.
ArtDecodeResult decodeArtImage(const QByteArray &bytes, ArtRole role, qint64 maxPixels)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format().toLower();
    const QSize source = reader.size();
    if (format.isEmpty() || !source.isValid() || source.isEmpty())
        return {};
    // Only the JPEG reader decodes at a fraction of the size (down to an
    // eighth of each side); every other reader decodes the whole image first.
    const bool scalesWhileDecoding = format == "jpeg" || format == "jpg";
    const qint64 w = source.width(), h = source.height();
    // For a JPEG the smallest possible decode is counted: 4000x3000 gives 500 * 375 = 187500
    // pixels, where another format would count 12000000. Rounding up keeps a side below 8 pixels
    // from counting as 0.
    const qint64 cost = scalesWhileDecoding ? ((w + 7) / 8) * ((h + 7) / 8) : w * h;
    if (cost > maxPixels) {
        return {{}, QStringLiteral("a %1 image of %2x%3 pixels is too large to decode")
                        .arg(QString::fromLatin1(format)).arg(w).arg(h)};
    }
    if (!artBytesComplete(bytes, format))
        return {{}, QStringLiteral("the %1 image is cut short").arg(QString::fromLatin1(format))};
    // The limit is in MiB at four bytes a pixel: 16000000 pixels are 64000000 bytes, 61 whole MiB,
    // plus one for the remainder makes 62. It is capped at 1024.
    if (!scalesWhileDecoding)
        reader.setAllocationLimit(int(std::min<qint64>(maxPixels * 4 / (1024 * 1024) + 1, 1024)));
    const QSize target = artScaledSize(source, role);
    if (target.isValid())
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Catches an image that is still larger than its role's box after the read, so what is stored
    // and remembered never exceeds it.
    const QSize box = artRoleSize(role);
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return {image, {}};
}

ArtCacheConfig ArtCacheConfig::production()
{
    ArtCacheConfig config;
    config.fileFolder = artCacheDirectory();
    config.indexPath = artCacheIndexPath();
    config.memoryImages = ImageCacheLimits::current().maxImages;
    config.memoryBytes = ImageCacheLimits::current().maxBytes;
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
    // Single shot, so one write covers all index changes made during the delay.
    m_indexTimer.setSingleShot(true);
    connect(&m_indexTimer, &QTimer::timeout, this, &ArtCacheManager::saveIndex);
    // Comes last because it may start work on the pool and the timer set up above.
    loadIndex();
}

ArtCacheManager::~ArtCacheManager()
{
    // Cleared so that a later instance() call builds a new manager instead of returning this one.
    if (g_instance == this)
        g_instance = nullptr;
    m_pool.waitForDone();
    // Whoever still waits hears now that no image comes (an image response
    // of a view left waiting would never finish, and never be freed).
    const auto jobs = std::exchange(m_jobs, {});
    // Both maps are empty before any callback runs, so a callback that calls cancel() finds no
    // ticket and returns at once.
    m_ticketKeys.clear();
    for (const auto &job : jobs) {
        job->idleTimer.reset();
        job->overallTimer.reset();
        if (job->reply) {
            job->cancelled = true;
            // Disconnected before the abort, because abort() emits finished() and that would run
            // downloadFinished in the middle of the destruction.
            job->reply->disconnect(this);
            job->reply->abort();
        }
        for (const Callback &done : std::as_const(job->waiters))
            if (done)
                done({});
    }
    // A running timer means unsaved changes, which would be lost with it.
    if (m_indexTimer.isActive())
        saveIndex();
}

ArtCacheManager *ArtCacheManager::instance()
{
    if (!g_instance) {
        // The application object becomes the parent and deletes the manager with its other
        // children, unless setInstance() does so first.
        g_instance = new ArtCacheManager(ArtCacheConfig::production(), nullptr, QCoreApplication::instance());
        g_instanceOwned = true;
    }
    return g_instance;
}

void ArtCacheManager::setInstance(ArtCacheManager *manager)
{
    // The delete runs the destructor, which clears g_instance, so the new pointer is set only
    // afterwards. A manager that was handed in stays with its caller.
    if (g_instance && g_instanceOwned && g_instance != manager)
        delete g_instance;
    g_instance = manager;
    g_instanceOwned = false;
}

qint64 ArtCacheManager::nowMs() const
{
    // All ages are measured with this clock, so a configured one controls staleness and the order
    // of eviction alike.
    return (m_config.now ? m_config.now() : QDateTime::currentDateTimeUtc()).toMSecsSinceEpoch();
}

bool ArtCacheManager::isStale(const Entry &entry) const
{
    // The limit itself still counts as fresh: with a period of 1000 ms, an entry last used at 5000
    // is good at 6000 and stale at 6001.
    return nowMs() - entry.lastUsedMs > m_config.stalePeriodMs;
}

void ArtCacheManager::loadIndex()
{
    // Without a folder of its own the cache keeps nothing on disk.
    if (m_config.fileFolder.isEmpty())
        return;
    QFile file(m_config.indexPath);
    // A missing or unparsable index just leaves the cache empty; the artwork is downloaded again
    // and its files overwritten under the same names.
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
        if (!isArtCacheFileName(key) || !role)
            continue;
        // A missing or unreadable time becomes 0, which makes the entry look as old as 1970.
        Entry entry{*role, e["lastUsed"].toLooseInt().value_or(0), e["bytes"].toLooseInt().value_or(0)};
        if (isStale(entry))
            staleFiles << m_config.fileFolder + QLatin1Char('/') + key;
        else
            m_index.insert(key, entry);
    }
    if (!staleFiles.isEmpty()) {
        QThreadPool *pool = &m_pool;
        // The list is captured by value, since the deletion runs after this method may have
        // returned.
        pool->start([staleFiles] {
            for (const QString &f : staleFiles)
                QFile::remove(f);
        });
        scheduleIndexWrite();
    }
    // Applies a limit that is lower than the number of entries the index was saved with.
    enforceEntryLimit();
}

void ArtCacheManager::saveIndex()
{
    // A direct call also covers the write that was pending, so the timer need not fire again.
    m_indexTimer.stop();
    if (m_config.fileFolder.isEmpty())
        return;
    std::vector<std::pair<QString, Entry>> entries(m_index.keyValueBegin(), m_index.keyValueEnd());
    // Sorted by key, so the same entries are written in the same order whatever order the map
    // gives them.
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
    // The old index stays in place until commit() renames the new one over it, so an interrupted
    // write cannot leave half an index.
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
        // A result handled by processEvents() can start further work on the pool, hence the loop.
        // Downloads still on the network are not waited for.
        m_pool.waitForDone();
        QCoreApplication::processEvents();
    } while (m_pool.activeThreadCount() > 0);
}

void ArtCacheManager::scheduleIndexWrite()
{
    // A running timer is not restarted; otherwise steady use could put the write off without end.
    if (!m_indexTimer.isActive())
        m_indexTimer.start(m_config.indexWriteDelayMs);
}

void ArtCacheManager::dropEntry(const QString &key)
{
    forget(key);
    // The file is deleted only when the index listed the key, so an image held only in memory
    // causes no disk access and no index write.
    if (m_index.remove(key)) {
        QFile::remove(m_config.fileFolder + QLatin1Char('/') + key);
        scheduleIndexWrite();
    }
}

void ArtCacheManager::enforceEntryLimit()
{
    while (m_index.size() > m_config.maxEntries) {
        // Picks the entry used longest ago: with times 10, 30 and 20 and a limit of 2, the one at
        // 10 goes. Each pass scans the whole index and removes one entry.
        auto oldest = std::min_element(m_index.keyValueBegin(), m_index.keyValueEnd(), [](const auto &a, const auto &b) {
            return a.second.lastUsedMs < b.second.lastUsedMs;
        });
        // A copy: the key inside the index goes with the entry, and the
        // file is named by it after that.
        const QString key = (*oldest).first;
        dropEntry(key);
    }
}

void ArtCacheManager::remember(const QString &key, const QImage &image)
{
    const qint64 bytes = image.sizeInBytes();
    // An image larger than the whole budget is refused here; letting it in would push out
    // everything else and then itself.
    if (image.isNull() || m_config.memoryImages <= 0 || bytes > m_config.memoryBytes)
        return;
    // An older copy under the same key goes first, or its bytes would be counted twice and its
    // node would stay in the order list.
    forget(key);
    m_memoryOrder.push_front(key);
    m_memory.insert(key, Memory{image, bytes, m_memoryOrder.begin()});
    m_memoryBytes += bytes;
    // Evicts from the back, the least recently used end. With a budget of 100 bytes, 60 and 30
    // held and 50 added, the total is 140; dropping the older 30 leaves 110, so the 60 goes as
    // well. The new image is at the front and fits alone, so it remains.
    while (int(m_memory.size()) > m_config.memoryImages || m_memoryBytes > m_config.memoryBytes)
        forget(m_memoryOrder.back());
}

void ArtCacheManager::forget(const QString &key)
{
    const auto it = m_memory.find(key);
    if (it == m_memory.end())
        return;
    m_memoryBytes -= it->bytes;
    // When remember() evicts, `key` refers to the very list node erased here, so it must not be
    // read after this line.
    m_memoryOrder.erase(it->order);
    m_memory.erase(it);
}

bool ArtCacheManager::contains(const QString &url, ArtRole role) const
{
    // Asks the index only: a stale entry still counts, and the file itself is not looked at.
    return m_index.contains(artCacheFileName(url, role));
}

QString ArtCacheManager::filePath(const QString &url, ArtRole role) const
{
    // The path is computed from the names alone; it says nothing about whether a file is there.
    return m_config.fileFolder + QLatin1Char('/') + artCacheFileName(url, role);
}

int ArtCacheManager::downloadsQueued() const
{
    return int(std::count_if(m_queue.begin(), m_queue.end(), [this](const QString &key) {
        const auto job = m_jobs.value(key);
        return job && job->queued && !job->waiters.isEmpty();
    }));
}

// Returns a ticket for cancel(), or 0 for a URL that is not HTTP. Must be called on the manager's
// thread, as it changes the shared maps directly.
quint64 ArtCacheManager::fetch(const QString &url, ArtRole role, Callback done)
{
    if (!isHttpUrl(url)) {
        // Queued so that the callback runs after fetch() has returned, as it does for a memory
        // hit.
        QMetaObject::invokeMethod(this, [done = std::move(done)] { done({}); }, Qt::QueuedConnection);
        return 0;
    }
    const QString key = artCacheFileName(url, role);
    const quint64 ticket = ++m_nextTicket;
    m_ticketKeys.insert(ticket, key);
    // A second request for the same URL and role joins the running job, whatever stage it is in,
    // so the picture is downloaded once.
    if (auto job = m_jobs.value(key)) {
        job->waiters.insert(ticket, std::move(done));
        return ticket;
    }
    auto job = std::make_shared<Job>();
    job->key = key;
    job->url = url;
    job->role = role;
    job->waiters.insert(ticket, std::move(done));
    // Registered before the lookups, since the continuations find the job again by its key.
    m_jobs.insert(key, job);

    if (const auto memory = m_memory.find(key); memory != m_memory.end()) {
        // Decoded already: answered from memory, the most recently used now.
        m_memoryOrder.splice(m_memoryOrder.begin(), m_memoryOrder, memory->order);
        if (auto it = m_index.find(key); it != m_index.end()) {
            it->lastUsedMs = nowMs();
            scheduleIndexWrite();
        }
        // The image is captured by value, so it still arrives if the memory cache evicts it before
        // the call runs.
        QMetaObject::invokeMethod(this, [this, key, image = memory->image] { finish(key, image); },
                                  Qt::QueuedConnection);
        return ticket;
    }
    const auto it = m_index.constFind(key);
    if (it != m_index.constEnd() && !isStale(*it)) {
        readFromDisk(job);
    } else {
        // Dropping a stale entry deletes its file too, so a failed download does not leave the old
        // picture listed.
        if (it != m_index.constEnd())
            dropEntry(key);
        enqueue(job);
    }
    return ticket;
}

void ArtCacheManager::cancel(quint64 ticket)
{
    // A ticket that was answered, already cancelled or 0 has no key, so cancelling it does
    // nothing.
    const QString key = m_ticketKeys.take(ticket);
    if (key.isEmpty())
        return;
    const auto job = m_jobs.value(key);
    if (!job)
        return;
    job->waiters.remove(ticket);
    if (!job->waiters.isEmpty())
        return;
    // A job that is neither queued nor downloading is being read or decoded on the pool. It runs
    // to its end without waiters, and its image still enters the cache.
    if (job->queued) {
        // Not started: nobody needs it any more (a fast scroll past
        // hundreds of posters must not leave hundreds of downloads).
        m_jobs.remove(key);
        m_queue.erase(std::remove(m_queue.begin(), m_queue.end(), key), m_queue.end());
    } else if (job->reply) {
        // Started, and nobody waits for it: its slot goes to a poster that
        // is still wanted (a slow or silent host must not keep it).
        m_jobs.remove(key);
        // Set before abort(), which emits finished() during the call: downloadFinished must see
        // the flag to skip the result, and it is also what gives the slot back.
        job->cancelled = true;
        job->reply->abort();
    }
}

void ArtCacheManager::readFromDisk(const std::shared_ptr<Job> &job)
{
    const QString path = m_config.fileFolder + QLatin1Char('/') + job->key;
    const ArtRole role = job->role;
    const QString key = job->key;
    const qint64 maxPixels = m_config.maxDecodePixels;
    const qint64 maxBytes = m_config.maxDownloadBytes;
    // The worker receives copies and neither the manager nor the job, because both can change on
    // the manager's thread meanwhile.
    QtConcurrent::run(&m_pool, [path, role, maxPixels, maxBytes] {
        QFile file(path);
        if (QFileInfo(path).isSymLink() || !file.open(QIODevice::ReadOnly) || file.size() > maxBytes)
            return ArtDecodeResult();
        // Read whole, so a file cut short (a full disk, a crash while it was
        // written by an older build) is seen as such, not shown half grey.
        return decodeArtImage(file.readAll(), role, maxPixels);
    }).then(this, [this, key](const ArtDecodeResult &result) {
        const auto job = m_jobs.value(key);
        if (!result.image.isNull()) {
            // The entry may have been evicted during the read; the image is still delivered, only
            // its time of use is not recorded.
            if (auto it = m_index.find(key); it != m_index.end()) {
                it->lastUsedMs = nowMs();
                scheduleIndexWrite();
            }
            finish(key, result.image);
            return;
        }
        // Listed but gone, unreadable or broken: deleted, and fetched again.
        dropEntry(key);
        // The failed read costs the waiters only time: their job moves to the download queue with
        // its tickets unchanged.
        if (job && !job->waiters.isEmpty())
            enqueue(job);
        else
            m_jobs.remove(key);
    });
}

void ArtCacheManager::enqueue(const std::shared_ptr<Job> &job)
{
    // Tells cancel() that the job can be dropped without aborting anything; startDownload clears
    // it.
    job->queued = true;
    m_queue.push_back(job->key);
    pump();
}

void ArtCacheManager::pump()
{
    // Starts downloads until the slots are full: with a maximum of 4 and 3 in flight, one more
    // starts and the rest of the queue waits. Has to be called whenever a slot is freed or a key
    // is added.
    while (m_inFlight < m_config.maxDownloads && !m_queue.empty()) {
        const QString key = m_queue.front();
        m_queue.pop_front();
        const auto job = m_jobs.value(key);
        // A key whose job is gone or has already started is skipped without using a slot.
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
    // Paired with the decrement in downloadFinished, which runs once for each reply.
    ++m_inFlight;
    // A plain request: artwork hosts get no app headers.
    QNetworkRequest request{QUrl(job->url)};
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    QNetworkReply *reply = m_network->get(request);
    // The body is taken as it arrives, so the network stack holds little.
    reply->setReadBufferSize(256 * 1024);
    job->reply = reply;
    job->body.clear();
    // -1 stands for an unknown length and turns off the length check in downloadFinished.
    job->expectedBytes = -1;
    job->failure.clear();

    // The job owns its timers, so a strong pointer in their slots would form a cycle that keeps
    // the job alive.
    const std::weak_ptr<Job> weak = job;
    auto timer = [this, weak](int ms, QString why) {
        auto t = std::make_unique<QTimer>();
        t->setSingleShot(true);
        t->setInterval(ms);
        connect(t.get(), &QTimer::timeout, this, [this, weak, why] {
            if (const auto j = weak.lock())
                giveUp(j, why);
        });
        return t;
    };
    job->idleTimer = timer(m_config.inactivityTimeoutMs,
                           QStringLiteral("no data for %1 ms").arg(m_config.inactivityTimeoutMs));
    job->overallTimer = timer(m_config.overallTimeoutMs,
                              QStringLiteral("not done after %1 ms").arg(m_config.overallTimeoutMs));
    // Runs from the start and is not restarted by arriving data, so it also ends a download that
    // trickles in just fast enough to please the idle timer.
    job->overallTimer->start();
    // The silence is counted once the request is on its way: the network
    // stack opens only a few connections to one host, and a request that
    // waits for one behind silent downloads of the same host is not silent
    // itself.
    for (auto signal : {&QNetworkReply::socketStartedConnecting, &QNetworkReply::requestSent}) {
        connect(reply, signal, this, [weak, reply] {
            const auto j = weak.lock();
            // Compares the replies so that a late signal from an earlier reply cannot restart the
            // timer of a newer one.
            if (j && j->reply == reply && j->idleTimer)
                j->idleTimer->start();
        });
    }

    connect(reply, &QNetworkReply::metaDataChanged, this, [this, weak, reply] {
        const auto j = weak.lock();
        if (!j || j->reply != reply)
            return;
        if (j->idleTimer)
            j->idleTimer->start();
        const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
        bool ok = false;
        const qint64 length = reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
        // A compressed body is unpacked on the way in, and then no longer
        // has the length its header gave.
        j->expectedBytes = ok && (encoding.isEmpty() || encoding == "identity") ? length : -1;
        // Refused from the header alone, before the body is loaded.
        if (ok && length > m_config.maxDownloadBytes)
            giveUp(j, QStringLiteral("announced %1, more than the %2 artwork may have")
                          .arg(mebibytes(length), mebibytes(m_config.maxDownloadBytes)));
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, weak] {
        if (const auto j = weak.lock())
            readBody(j);
    });
    // Holds the job strongly, unlike the other slots: cancel() has already removed it from m_jobs,
    // yet downloadFinished must still run to free the slot.
    connect(reply, &QNetworkReply::finished, this, [this, job, reply] { downloadFinished(job, reply); });
}

void ArtCacheManager::readBody(const std::shared_ptr<Job> &job)
{
    QNetworkReply *reply = job->reply;
    // Once the job has failed, the remaining data is ignored and the first reason stands.
    if (!reply || !job->failure.isEmpty())
        return;
    if (job->idleTimer)
        job->idleTimer->start();
    // Never more than one byte past the limit: a body that never ends stops
    // here instead of filling the memory.
    const qint64 room = m_config.maxDownloadBytes - job->body.size();
    // The extra byte is what reveals an oversized body: with a limit of 100, 90 held and 50
    // waiting, 11 are taken, and 101 is over the limit. A body of exactly 100 passes.
    const qint64 take = std::min(reply->bytesAvailable(), room + 1);
    if (take > 0)
        job->body += reply->read(take);
    if (job->body.size() > m_config.maxDownloadBytes)
        giveUp(job, QStringLiteral("more than the %1 artwork may have").arg(mebibytes(m_config.maxDownloadBytes)));
}

void ArtCacheManager::giveUp(const std::shared_ptr<Job> &job, const QString &why)
{
    if (!job->failure.isEmpty() || job->cancelled)
        return;
    // Set before the abort below, because downloadFinished runs inside it and decides by this
    // text.
    job->failure = why;
    AppLog::instance().warn(kLogTag, QStringLiteral("artwork %1 not used: %2").arg(job->url, why));
    job->body.clear();
    // When called from downloadFinished the reply is already over, so nothing is aborted and the
    // caller ends the job itself.
    if (job->reply && job->reply->isRunning())
        job->reply->abort();
}

void ArtCacheManager::downloadFinished(const std::shared_ptr<Job> &job, QNetworkReply *reply)
{
    // Deleted later, since this code runs inside a signal of that same reply.
    reply->deleteLater();
    --m_inFlight;
    // Bytes can still sit in the reply when it finishes; they are collected before the length is
    // checked.
    if (!job->cancelled && job->failure.isEmpty())
        readBody(job);
    job->reply = nullptr;
    job->idleTimer.reset();
    job->overallTimer.reset();
    const QString key = job->key;
    // After a cancel, a new fetch may have put another job under the same key; comparing the
    // pointers keeps this reply from ending that one.
    if (job->cancelled || m_jobs.value(key) != job) {
        pump();
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply without an HTTP status reads as 0 and is refused as well. Nothing is remembered for
    // a failure, so the next fetch tries again.
    if (!job->failure.isEmpty() || reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        finish(key, {});
        pump();
        return;
    }
    // With 5000 bytes announced and 4200 received, the body is refused before any decoding.
    if (job->expectedBytes >= 0 && job->body.size() != job->expectedBytes) {
        giveUp(job, QStringLiteral("the body ended after %1 of the %2 bytes announced")
                        .arg(job->body.size())
                        .arg(job->expectedBytes));
        finish(key, {});
        pump();
        return;
    }
    const QByteArray bytes = std::exchange(job->body, {});
    const ArtRole role = job->role;
    const QString folder = m_config.fileFolder;
    const QString url = job->url;
    const qint64 maxPixels = m_config.maxDecodePixels;
    QtConcurrent::run(&m_pool, [bytes, role, folder, key, maxPixels] {
        Stored stored;
        ArtDecodeResult decoded = decodeArtImage(bytes, role, maxPixels);
        stored.image = std::move(decoded.image);
        stored.failure = std::move(decoded.failure);
        // Without a folder the decoded image is delivered and kept in memory only.
        if (!stored.image.isNull() && !folder.isEmpty()) {
            stored.bytes = storeImage(stored.image, folder, key);
            stored.saved = stored.bytes >= 0;
        }
        return stored;
    }).then(this, [this, key, role, url](const Stored &stored) {
        if (!stored.failure.isEmpty())
            AppLog::instance().warn(kLogTag, QStringLiteral("artwork %1 not used: %2").arg(url, stored.failure));
        if (stored.saved) {
            // Indexed only after the file was committed, so a failed write leaves no entry for a
            // file that is not there.
            m_index.insert(key, Entry{role, nowMs(), stored.bytes});
            enforceEntryLimit();
            scheduleIndexWrite();
        }
        finish(key, stored.image);
    });
    // The slot is free as soon as the network part is over, so the next download starts while this
    // image is still being decoded.
    pump();
}

void ArtCacheManager::finish(const QString &key, const QImage &image)
{
    // A null image is ignored by remember(), so failures pass through here without entering the
    // cache.
    remember(key, image);
    // Taken out before the callbacks run, so a callback that fetches the same artwork again starts
    // a new job instead of joining this one.
    const auto job = m_jobs.take(key);
    if (!job)
        return;
    for (auto it = job->waiters.begin(); it != job->waiters.end(); ++it) {
        // Forgotten before its callback, so cancelling the ticket from inside that callback has no
        // effect.
        m_ticketKeys.remove(it.key());
        if (it.value())
            it.value()(image);
    }
}
