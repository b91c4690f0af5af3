// The start-up trim of the artwork folder, on sparse files in a temporary
// folder (sizes are what the listing reports; no real bytes are written).
// Files are named as the cache names its own (a hash), unless a name in a
// table starts with "=": then it is taken as written.

#include "components/art_cache_manager.h"
#include "components/art_cache_trim.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kCap = 209'715'200;

struct FileSpec {
    const char *path;
    qint64 size;
    int ageMinutes; // older files have larger ages
};

// The path below the folder of a table's name: its last part hashed as the
// cache would name it, or as written after a leading "=".
QString onDisk(const QString &name)
{
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const QString dir = name.left(slash + 1);
    const QString file = name.mid(slash + 1);
    if (file.startsWith(QLatin1Char('=')))
        return dir + file.mid(1);
    return dir + artCacheFileName(QStringLiteral("http://host/") + file, ArtRole::poster);
}

void makeFiles(const QString &root, const QList<FileSpec> &files)
{
    const QDateTime base(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    for (const FileSpec &f : files) {
        const QString path = root + QLatin1Char('/') + onDisk(QString::fromLatin1(f.path));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(f.size));
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(base.addSecs(-60ll * f.ageMinutes), QFileDevice::FileModificationTime));
    }
}

} // namespace

TEST(ArtCacheTrim, KeepsTheFolderUnderTheCap)
{
    const qint64 half = kCap / 2;
    const struct {
        const char *name;
        QList<FileSpec> files;
        QStringList undeletable;
        QStringList expectGone;
        qint64 expectAfter;
    } rows[] = {
        {"exactly the cap is left alone", {{"old", half, 30}, {"new", half, 10}}, {}, {}, kCap},
        {"one byte more deletes the oldest", {{"old", half, 30}, {"new", half + 1, 10}}, {}, {"old"}, half + 1},
        {"oldest first, only as many as needed",
         {{"a", half, 40}, {"b", half, 30}, {"c", half, 20}, {"d", 100, 10}}, {}, {"a", "b"}, half + 100},
        {"files in subfolders count",
         {{"sub/deep/a", half, 40}, {"b", half, 30}, {"c", 10, 20}}, {}, {"sub/deep/a"}, half + 10},
        {"index files are neither counted nor deleted",
         {{"=tarvelionArt.json", kCap, 50}, {"sub/=x.json", kCap, 50}, {"a", half, 30}, {"b", half, 10}}, {}, {}, kCap},
        {"files the cache does not name are neither counted nor deleted",
         {{"=thesis.odt", kCap, 90},
          {"=0123456789ABCDEF0123456789ABCDEF01234567", kCap, 80}, // capitals
          {"=0123456789abcdef0123456789abcdef0123456", kCap, 80},  // 39 digits
          {"=0123456789abcdef0123456789abcdef01234567.jpg", kCap, 80},
          {"a", half, 30},
          {"b", half, 10}},
         {}, {}, kCap},
        {"a file that cannot be deleted is skipped and still counted",
         {{"locked", half, 40}, {"b", half, 30}, {"c", 10, 20}}, {"locked"}, {"b"}, half + 10},
        {"ends above the cap when too little can be deleted",
         {{"locked", kCap + 5, 40}, {"b", 10, 30}}, {"locked"}, {"b"}, kCap + 5},
    };
    for (const auto &row : rows) {
        QTemporaryDir dir;
        const QString root = dir.path() + QStringLiteral("/tarvelionArt");
        makeFiles(root, row.files);
        QStringList undeletable;
        for (const QString &name : row.undeletable)
            undeletable << onDisk(name);
        QStringList tried;
        const ArtTrimResult result = trimArtCache(root, kCap, [&](const QString &path) {
            const QString rel = QDir(root).relativeFilePath(path);
            tried << rel;
            return !undeletable.contains(rel) && QFile::remove(path);
        });
        EXPECT_EQ(result.bytesAfter, row.expectAfter) << row.name;
        for (const FileSpec &f : row.files) {
            const QString rel = QString::fromLatin1(f.path);
            EXPECT_EQ(QFile::exists(root + QLatin1Char('/') + onDisk(rel)), !row.expectGone.contains(rel))
                << row.name << ": " << f.path;
        }
        for (const QString &rel : tried)
            EXPECT_FALSE(rel.endsWith(QLatin1String(".json"))) << row.name;
    }
}

TEST(ArtCacheTrim, AMissingFolderIsANoOp)
{
    QTemporaryDir dir;
    bool called = false;
    const ArtTrimResult result = trimArtCache(dir.path() + QStringLiteral("/tarvelionArt"), 0, [&](const QString &) {
        called = true;
        return true;
    });
    EXPECT_FALSE(called);
    EXPECT_EQ(result.bytesBefore, 0);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/tarvelionArt")));
}

#ifdef Q_OS_UNIX
// Another local user may plant links where the folder or its files would be:
// the trim deletes nothing through a link, and never the link either.
TEST(ArtCacheTrim, LinksAreNeverFollowed)
{
    const struct {
        const char *name;
        // Below `root` (a real folder unless rootIsLink): a link named as a
        // cache file to the victim file, or a link folder to the victim folder.
        bool rootIsLink;
        bool fileLink;
        bool folderLink;
    } rows[] = {
        {"the cache folder itself is a link", true, false, false},
        {"a file named as a cache file is a link", false, true, false},
        {"a subfolder is a link", false, false, true},
    };
    for (const auto &row : rows) {
        QTemporaryDir dir;
        // The victim: a document and a folder of files named as cache files.
        const QString victim = dir.path() + QStringLiteral("/home");
        makeFiles(victim, {{"=thesis.odt", 90ll * 1024 * 1024, 500}, {"old", 1000, 400}, {"older", 1000, 450}});
        const QString root = dir.path() + QStringLiteral("/tarvelionArt");
        if (row.rootIsLink) {
            ASSERT_TRUE(QFile::link(victim, root));
        } else {
            makeFiles(root, {{"a", 100, 30}, {"b", 100, 10}});
            if (row.fileLink)
                ASSERT_TRUE(QFile::link(victim + QStringLiteral("/thesis.odt"), root + QLatin1Char('/') + onDisk("c")));
            if (row.folderLink)
                ASSERT_TRUE(QFile::link(victim, root + QStringLiteral("/sub")));
        }
        const ArtTrimResult result = trimArtCache(root, 0);
        EXPECT_TRUE(QFileInfo::exists(victim + QStringLiteral("/thesis.odt"))) << row.name;
        EXPECT_TRUE(QFileInfo::exists(victim + QLatin1Char('/') + onDisk("old"))) << row.name;
        EXPECT_TRUE(QFileInfo::exists(victim + QLatin1Char('/') + onDisk("older"))) << row.name;
        EXPECT_EQ(QFileInfo(victim + QStringLiteral("/thesis.odt")).size(), 90ll * 1024 * 1024) << row.name;
        if (row.rootIsLink) {
            EXPECT_EQ(result.bytesBefore, 0) << row.name;
            EXPECT_EQ(result.deleted, 0) << row.name;
            continue;
        }
        // The cache's own files are all that is counted, and all that goes.
        EXPECT_EQ(result.bytesBefore, 200) << row.name;
        EXPECT_EQ(result.deleted, 2) << row.name;
        EXPECT_FALSE(QFileInfo::exists(root + QLatin1Char('/') + onDisk("a"))) << row.name;
        if (row.fileLink)
            EXPECT_TRUE(QFileInfo(root + QLatin1Char('/') + onDisk("c")).isSymLink()) << row.name;
        if (row.folderLink)
            EXPECT_TRUE(QFileInfo(root + QStringLiteral("/sub")).isSymLink()) << row.name;
    }
}
#endif
