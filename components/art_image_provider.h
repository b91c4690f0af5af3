#pragma once

// Artwork for QML: images at "image://art/<role>/<address>" come from the
// process-wide ArtCacheManager. The engine asks for them on its image reader
// thread; the cache works on the GUI thread and decodes on its own workers,
// so neither the GUI thread nor the reader thread ever decodes a poster.

#include "components/art_role.h"

#include <QObject>
#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The image address of `url` in `role` (the address travels base64url-coded,
// so no character of it is reinterpreted on the way).
QUrl artImageSource(const QString &url, ArtRole role);
// The error an image of the art provider reports when its artwork cannot be
// had (a failed download, bytes that are no image). Views show their
// fallback for it: it is an expected outcome, not a fault of the app.
QString artUnavailableText();

class ArtImageProvider : public QQuickAsyncImageProvider {
public:
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;
};

// The QML side of the artwork: address checks and image addresses. Creating
// it installs the image provider on its engine, so any view that shows
// artwork has the provider without the host wiring it.
class ArtCache : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Not default-constructible, so QML makes it through `create`.
    explicit ArtCache(QObject *parent);
    static ArtCache *create(QQmlEngine *qml, QJSEngine *js);
    // Installs the "art" provider on `engine` once.
    static void install(QQmlEngine *engine);

    Q_INVOKABLE bool isHttpUrl(const QString &url) const;
    // Empty for an address that is not http(s).
    Q_INVOKABLE QUrl source(const QString &url, int role) const;
    Q_INVOKABLE QSize roleSize(int role) const;
};
