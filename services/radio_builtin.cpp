#include "services/radio_builtin.h"

#include "services/radio_parse.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#include <dlfcn.h>
#include <stdexcept>

namespace {

// The folder the app library was loaded from (the data folder); the
// executable's folder when the library cannot be located.
QString dataFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&dataFolder), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QStringLiteral(".");
}

// The asset texts read so far, by path; only touched on the GUI thread.
QHash<QString, QString> &assetTexts()
{
    static QHash<QString, QString> texts;
    return texts;
}

struct ParseResult {
    QList<StreamItem> stations;
    QString error;
    bool ok = false;
};

ParseResult parseInWorker(const QString &text)
{
    ParseResult r;
    try {
        r.stations = parseRadioSource(text);
        r.ok = true;
    } catch (const std::exception &e) {
        r.error = QString::fromUtf8(e.what());
    }
    return r;
}

} // namespace

QString builtInRadiosPath()
{
    return dataFolder() + QStringLiteral("/assets/data/radios.json");
}

QCoro::Task<QList<StreamItem>> loadBuiltInRadios(QString path)
{
    auto cached = assetTexts().constFind(path);
    QString text;
    if (cached != assetTexts().constEnd()) {
        text = *cached;
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("built-in radio list missing: " + path.toStdString());
        text = QString::fromUtf8(file.readAll());
        assetTexts().insert(path, text);
    }
    // Parse off the GUI thread; the worker hands its result back whole.
    // (The future is a named local: a capturing temporary inside the await
    // expression is destroyed twice by this compiler's coroutines.)
    QFuture<ParseResult> parsing = QtConcurrent::run(parseInWorker, text);
    const ParseResult result = co_await parsing;
    if (!result.ok)
        throw std::runtime_error("built-in radio list unreadable: " + result.error.toStdString());
    co_return result.stations;
}
