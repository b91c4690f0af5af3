#include "services/stream_url.h"

#include "services/origin_manager.h"

#include <QUrl>

namespace {

// One path segment: every character outside the unreserved set is encoded
// ("/", "?", "#", "%" and blanks among them). A segment made only of dots
// would be a "." or ".." step that URL normalisers resolve, so its dots are
// encoded too.
QString segment(const QString &text)
{
    QByteArray encoded = QUrl::toPercentEncoding(text);
    bool onlyDots = !encoded.isEmpty();
    for (char c : encoded) {
        if (c != '.') {
            onlyDots = false;
            break;
        }
    }
    if (onlyDots)
        encoded.replace(".", "%2E");
    return QString::fromLatin1(encoded);
}

} // namespace

QString buildStreamUrl(const QString &base, const QString &kind, const QString &userName,
                       const QString &password, const QString &streamId, const QString &extension)
{
    // The file name is one segment, "<id>.<extension>", so neither part can
    // add a segment, a query or a fragment.
    const QString file = segment(streamId + QLatin1Char('.') + extension);
    return base + QLatin1Char('/') + segment(kind) + QLatin1Char('/') + segment(userName) + QLatin1Char('/')
        + segment(password) + QLatin1Char('/') + file;
}

QString buildStreamUrl(const QString &kind, const QString &userName, const QString &password,
                       const QString &streamId, const QString &extension)
{
    return buildStreamUrl(backendRequestBase(), kind, userName, password, streamId, extension);
}

QString streamKindFor(const QString &itemType)
{
    if (itemType == QLatin1String("movie"))
        return QStringLiteral("movie");
    if (itemType == QLatin1String("series"))
        return QStringLiteral("series");
    return QStringLiteral("live");
}

QString streamExtensionFor(const QString &itemType, const QString &containerExtension)
{
    if (itemType == QLatin1String("live"))
        return QStringLiteral("ts");
    QString ext = containerExtension.trimmed().toLower();
    ext.remove(QLatin1Char('.'));
    return ext.isEmpty() ? QStringLiteral("mp4") : ext;
}
