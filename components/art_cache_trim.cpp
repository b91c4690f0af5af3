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
    // A link in the folder's place is not followed: it would point the
    // deletions wherever whoever planted it wished.
    const QFileInfo root(folder);
    if (folder.isEmpty() || root.isSymLink() || !root.isDir())
        return result;

    struct File {
        QString path;
        QDateTime modified;
        qint64 size = 0;
    };
    std::vector<File> files;
    // Links are neither listed nor descended into, and only files named as
    // the cache names its own are counted or deleted (an index file ending
    // ".json" never is): anything else below the folder was not put there by
    // the cache and is left alone.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || !info.isFile() || !isArtCacheFileName(info.fileName()))
            continue;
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
    const QString folder = ArtCacheManager::instance()->config().fileFolder;
    if (folder.isEmpty())
        return;
    // Listing and deleting thousands of files must not hold up the first frame.
    (void)QtConcurrent::run([folder] { trimArtCache(folder); });
}
