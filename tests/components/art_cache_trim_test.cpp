// The start-up trim of the artwork folder, on sparse files in a temporary
// folder (sizes are what the listing reports; no real bytes are written).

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

void makeFiles(const QString &root, const QList<FileSpec> &files)
{
    const QDateTime base(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    for (const FileSpec &f : files) {
        const QString path = root + QLatin1Char('/') + QString::fromLatin1(f.path);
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
         {{"tarvelionArt.json", kCap, 50}, {"sub/x.json", kCap, 50}, {"a", half, 30}, {"b", half, 10}}, {}, {}, kCap},
        {"a file that cannot be deleted is skipped and still counted",
         {{"locked", half, 40}, {"b", half, 30}, {"c", 10, 20}}, {"locked"}, {"b"}, half + 10},
        {"ends above the cap when too little can be deleted",
         {{"locked", kCap + 5, 40}, {"b", 10, 30}}, {"locked"}, {"b"}, kCap + 5},
    };
    for (const auto &row : rows) {
        QTemporaryDir dir;
        const QString root = dir.path() + QStringLiteral("/tarvelionArt");
        makeFiles(root, row.files);
        QStringList tried;
        const ArtTrimResult result = trimArtCache(root, kCap, [&](const QString &path) {
            const QString rel = QDir(root).relativeFilePath(path);
            tried << rel;
            return !row.undeletable.contains(rel) && QFile::remove(path);
        });
        EXPECT_EQ(result.bytesAfter, row.expectAfter) << row.name;
        for (const FileSpec &f : row.files) {
            const QString rel = QString::fromLatin1(f.path);
            EXPECT_EQ(QFile::exists(root + QLatin1Char('/') + rel), !row.expectGone.contains(rel))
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
