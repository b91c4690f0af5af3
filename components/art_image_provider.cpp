#include "components/art_image_provider.h"

#include "components/art_cache_manager.h"

#include <QMutex>
#include <QQmlEngine>
#include <QQuickTextureFactory>

#include <atomic>
#include <memory>

namespace {

const QString kProviderName = QStringLiteral("art");

// What the response and the cache's callback share. The response may be
// deleted on the reader thread while the cache delivers on the GUI thread:
// the mutex orders the two, and a gone response is never touched.
struct Shared {
    QMutex mutex;
    class ArtImageResponse *response = nullptr;
    QImage image;
    bool done = false;
    quint64 ticket = 0;
};

class ArtImageResponse : public QQuickImageResponse {
public:
    explicit ArtImageResponse(std::shared_ptr<Shared> shared) : m_shared(std::move(shared))
    {
        m_shared->response = this;
    }
    ~ArtImageResponse() override
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->response = nullptr;
    }

    QQuickTextureFactory *textureFactory() const override
    {
        QMutexLocker lock(&m_shared->mutex);
        return QQuickTextureFactory::textureFactoryForImage(m_shared->image);
    }
    QString errorString() const override
    {
        QMutexLocker lock(&m_shared->mutex);
        return m_shared->done && m_shared->image.isNull() ? artUnavailableText() : QString();
    }
    // Qt deletes a response only after it has finished, also one it has
    // cancelled (a delegate scrolled away, or the engine going): a cancelled
    // response that waited for the cache would never be freed. So it finishes
    // here, on the reader thread that cancels it, as artwork unavailable.
    void cancel() override
    {
        bool finishNow = false;
        {
            QMutexLocker lock(&m_shared->mutex);
            finishNow = !m_shared->done;
            m_shared->done = true;
        }
        // Outside the lock: the reader answers a finished response at once,
        // on this thread, and asks it for its error.
        if (finishNow)
            emit finished();
        // The shared state, not the response: Qt may delete the finished
        // response before the cache hears of the cancel.
        if (ArtCacheManager *manager = ArtCacheManager::instance()) {
            QMetaObject::invokeMethod(manager, [manager, shared = m_shared] {
                manager->cancel(shared->ticket);
            }, Qt::QueuedConnection);
        }
    }

private:
    std::shared_ptr<Shared> m_shared;
};

void finishWith(const std::shared_ptr<Shared> &shared, const QImage &image)
{
    QMutexLocker lock(&shared->mutex);
    // Once only: a late image for a cancelled response changes nothing.
    if (shared->done)
        return;
    shared->image = image;
    shared->done = true;
    if (shared->response)
        emit shared->response->finished();
}

} // namespace

QUrl artImageSource(const QString &url, ArtRole role)
{
    const QByteArray coded = url.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QUrl(QStringLiteral("image://") + kProviderName + QLatin1Char('/') + artRoleName(role) + QLatin1Char('/')
                + QString::fromLatin1(coded));
}

QQuickImageResponse *ArtImageProvider::requestImageResponse(const QString &id, const QSize &)
{
    auto shared = std::make_shared<Shared>();
    auto *response = new ArtImageResponse(shared);
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    const auto role = slash > 0 ? artRoleFromName(QStringView(id).left(slash)) : std::nullopt;
    const QString url = slash > 0
        ? QString::fromUtf8(QByteArray::fromBase64(id.mid(slash + 1).toLatin1(), QByteArray::Base64UrlEncoding))
        : QString();
    ArtCacheManager *manager = ArtCacheManager::instance();
    if (!role || !isHttpUrl(url) || !manager) {
        finishWith(shared, {});
        return response;
    }
    QMetaObject::invokeMethod(manager, [manager, shared, url, role = *role] {
        std::weak_ptr<Shared> weak = shared;
        shared->ticket = manager->fetch(url, role, [weak](const QImage &image) {
            if (auto s = weak.lock())
                finishWith(s, image);
        });
    }, Qt::QueuedConnection);
    return response;
}

ArtCache::ArtCache(QObject *parent) : QObject(parent) {}

ArtCache *ArtCache::create(QQmlEngine *qml, QJSEngine *)
{
    install(qml);
    return new ArtCache(qml);
}

void ArtCache::install(QQmlEngine *engine)
{
    // The cache is made here, on the GUI thread, before the reader thread
    // first asks for it.
    ArtCacheManager::instance();
    if (engine && !engine->imageProvider(kProviderName))
        engine->addImageProvider(kProviderName, new ArtImageProvider);
}

bool ArtCache::isHttpUrl(const QString &url) const
{
    return ::isHttpUrl(url);
}

QUrl ArtCache::source(const QString &url, int role) const
{
    if (!::isHttpUrl(url) || role < 0 || role > int(ArtRole::hero))
        return {};
    return artImageSource(url, ArtRole(role));
}

QSize ArtCache::roleSize(int role) const
{
    return artRoleSize(role < 0 || role > int(ArtRole::hero) ? ArtRole::poster : ArtRole(role));
}

QString artUnavailableText()
{
    return QStringLiteral("artwork unavailable");
}
