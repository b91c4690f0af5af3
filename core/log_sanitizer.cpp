#include "core/log_sanitizer.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace {

const QString kMask = QStringLiteral("***");

bool isSecretName(const QString &name)
{
    static const QStringList secret = {
        QStringLiteral("password"), QStringLiteral("pass"), QStringLiteral("pwd"), QStringLiteral("token"),
        QStringLiteral("auth"),     QStringLiteral("key"),  QStringLiteral("secret"),
    };
    return secret.contains(name.toLower());
}

bool isStreamKind(const QString &segment)
{
    static const QStringList kinds = {
        QStringLiteral("live"),   QStringLiteral("movie"), QStringLiteral("movies"),
        QStringLiteral("series"), QStringLiteral("vod"),   QStringLiteral("radio"),
    };
    return kinds.contains(segment.toLower());
}

// Masks what strict parsing could not reach: the user-info password and the
// password segment of the kind/user/password path, found by the URL's
// delimiters alone, then the secret query values. Radio lists append
// "|User-Agent=...", providers leave "{", "^" or a stray "%" in paths, and
// the app logs such URLs when it refuses them: their passwords must not
// leave in clear because the URL is malformed.
QString redactUnparsedUrl(const QString &text)
{
    QString out = text;
    const qsizetype schemeEnd = out.indexOf(QLatin1String("://"));
    if (schemeEnd > 0) {
        const qsizetype authorityStart = schemeEnd + 3;
        qsizetype authorityEnd = authorityStart;
        while (authorityEnd < out.size() && out[authorityEnd] != u'/' && out[authorityEnd] != u'?'
               && out[authorityEnd] != u'#')
            ++authorityEnd;
        const qsizetype at = out.lastIndexOf(u'@', authorityEnd - 1);
        if (at >= authorityStart) {
            const qsizetype colon = out.indexOf(u':', authorityStart);
            if (colon >= 0 && colon < at) {
                out.replace(colon + 1, at - colon - 1, kMask);
                authorityEnd += kMask.size() - (at - colon - 1);
            }
        }
        qsizetype pathEnd = authorityEnd;
        while (pathEnd < out.size() && out[pathEnd] != u'?' && out[pathEnd] != u'#')
            ++pathEnd;
        if (authorityEnd < pathEnd) {
            QStringList segments = out.mid(authorityEnd + 1, pathEnd - authorityEnd - 1).split(u'/');
            if (segments.size() >= 3 && isStreamKind(segments.first())) {
                segments[2] = kMask;
                out.replace(authorityEnd + 1, pathEnd - authorityEnd - 1, segments.join(u'/'));
            }
        }
    }
    return redactSecretParams(out);
}

} // namespace

QString redactSecretParams(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("(password|pass|pwd|token|auth|key|secret)=([^&\\s]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += m.captured(1) + QStringLiteral("=") + kMask;
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

QString redactUrl(const QString &input)
{
    const QString trimmed = input.trimmed();
    if (trimmed.isEmpty())
        return input;
    QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return redactUnparsedUrl(trimmed);

    // A stream URL is kind/user/password[/file]: from three segments on the
    // third is the provider password.
    const QString path = url.path(QUrl::FullyEncoded);
    QStringList segments = path.split(QLatin1Char('/'));
    const bool leadingSlash = path.startsWith(QLatin1Char('/'));
    if (leadingSlash)
        segments.removeFirst();
    if (segments.size() >= 3 && isStreamKind(QUrl::fromPercentEncoding(segments.first().toUtf8()))) {
        segments[2] = kMask;
        url.setPath((leadingSlash ? QStringLiteral("/") : QString()) + segments.join(QLatin1Char('/')),
                    QUrl::TolerantMode);
    }

    if (!url.password().isEmpty())
        url.setPassword(kMask);

    if (url.hasQuery()) {
        QUrlQuery query(url);
        // One value per name, as a map keeps it; the names keep their first position.
        QList<QPair<QString, QString>> items;
        for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded)) {
            bool replaced = false;
            for (auto &existing : items) {
                if (existing.first == name) {
                    existing.second = value;
                    replaced = true;
                }
            }
            if (!replaced)
                items.append({name, value});
        }
        QStringList parts;
        for (auto &[name, value] : items) {
            const QString shown = isSecretName(name) ? kMask : value;
            parts << QString::fromUtf8(QUrl::toPercentEncoding(name)) + QLatin1Char('=')
                         + QString::fromUtf8(QUrl::toPercentEncoding(shown));
        }
        url.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    }
    QString out = url.toString(QUrl::FullyEncoded);
    out.replace(QStringLiteral("%2A%2A%2A"), kMask);
    return out;
}

QString sanitizeLogText(const QString &text)
{
    // A URL ends at white space, "]", ">", "," or ";", except that a host in
    // brackets (IPv6, with optional user info) is taken whole: cut at its "]",
    // the rest of the URL with the stream password would stay unmasked.
    static const QRegularExpression re(
        QStringLiteral("https?://(?:[^\\s\\]>,;/?#@\\[]*@)?\\[[^\\s\\]/?#]*\\][^\\s\\]>,;]*|https?://[^\\s\\]>,;]+"),
        QRegularExpression::CaseInsensitiveOption);
    if (!text.contains(QLatin1String("://")))
        return text;
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += redactUrl(m.captured(0));
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}
