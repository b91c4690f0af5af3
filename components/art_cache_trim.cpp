#include "components/art_cache_trim.h"

#include "components/art_cache_manager.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <vector>

ArtTrimResult trimArtCache(const QString &folder, qint64 maxBytes, const std::function<bool(const QString &)> &remove)
{
    ArtTrimResult result;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return result;

    struct File {
        QString path;
        QDateTime modified;
        qint64 size = 0;
    };
    std::vector<File> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".json")))
            continue;
        const QFileInfo info = it.fileInfo();
        files.push_back({path, info.lastModified(), info.size()});
        result.bytesBefore += info.size();
    }
    result.bytesAfter = result.bytesBefore;
    if (result.bytesBefore <= maxBytes)
        return result;

    std::stable_sort(files.begin(), files.end(), [](const File &a, const File &b) {
        return a.modified != b.modified ? a.modified < b.modified : a.path < b.path;
    });
    for (const File &f : files) {
        if (result.bytesAfter <= maxBytes)
            break;
        const bool gone = remove ? remove(f.path) : QFile::remove(f.path);
        if (gone) {
            result.bytesAfter -= f.size;
            ++result.deleted;
        }
    }
    return result;
}

void startArtCacheTrim()
{
    // The cache lives for the whole run from here on; it does not wait for
    // the trim, and takes a file the trim removed as a miss.
    ArtCacheManager::instance();
    const QString folder = QDir::tempPath() + QStringLiteral("/tarvelionArt");
    // Listing and deleting thousands of files must not hold up the first frame.
    (void)QtConcurrent::run([folder] { trimArtCache(folder); });
}
