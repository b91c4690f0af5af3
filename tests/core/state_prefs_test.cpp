/*
 * Drives PrefsStore, a typed key-value store kept in one JSON file, against files in temporary
 * folders. Several tests seed the file with raw bytes and check the outcome through a second store
 * or the bytes themselves, so that they see what reached the disk and not just memory. Content
 * that cannot be parsed is kept aside and the store starts empty; a file that cannot be read at
 * all blocks writes until a reload succeeds.
 */
#include "core/prefs_store.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An ASSERT failure leaves only this helper, not the calling test, which then goes on without the
// expected file.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// ASSERT macros need a void function, so a failed open returns empty bytes, which cannot match the
// non-empty content callers expect.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace

TEST(StatePrefs, EveryTypeRoundTripsThroughTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/sub/prefs.json"); // folder made on first write
    {
        PrefsStore store(path);
        EXPECT_TRUE(store.setString(QStringLiteral("t"), QStringLiteral("h\u00e9llo \"q\" \U0001F600")));
        EXPECT_TRUE(store.setString(QStringLiteral("empty"), QString()));
        EXPECT_TRUE(store.setBool(QStringLiteral("b"), false));
        // This is -(2^53 + 1), which a double cannot hold: a detour through one would read back as
        // -9007199254740992.
        EXPECT_TRUE(store.setInt(QStringLiteral("i"), -9007199254740993LL));
        EXPECT_TRUE(store.setStringList(QStringLiteral("l"), {QStringLiteral("b"), QString(), QStringLiteral("a")}));
        EXPECT_TRUE(store.setStringList(QStringLiteral("none"), {}));
    }
    PrefsStore reread(path);
    EXPECT_EQ(reread.getString(QStringLiteral("t")), QStringLiteral("h\u00e9llo \"q\" \U0001F600"));
    // The getter returns an optional, so a stored empty string is told apart from an absent key.
    EXPECT_EQ(reread.getString(QStringLiteral("empty")), QString());
    EXPECT_EQ(reread.getBool(QStringLiteral("b")), false);
    EXPECT_EQ(reread.getInt(QStringLiteral("i")), -9007199254740993LL);
    EXPECT_EQ(reread.getStringList(QStringLiteral("l")),
              (QStringList{QStringLiteral("b"), QString(), QStringLiteral("a")}));
    EXPECT_EQ(reread.getStringList(QStringLiteral("none")), QStringList());
    EXPECT_FALSE(reread.getString(QStringLiteral("absent")).has_value());
}

TEST(StatePrefs, AValueOfAnotherTypeCountsAsAbsentAndIsNotDropped)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/prefs.json");
    writeFile(path, R"({"n":"3000","s":3000,"b":"true","l":["a",1],"r":2.5,"o":{"k":[1,null]},"z":null,"u":18446744073709551615})");
    PrefsStore store(path);
    EXPECT_FALSE(store.getInt(QStringLiteral("n")).has_value());
    EXPECT_FALSE(store.getString(QStringLiteral("s")).has_value());
    EXPECT_FALSE(store.getBool(QStringLiteral("b")).has_value());
    // One entry that is not a string makes the whole list absent; handing out just "a" would hide
    // the loss.
    EXPECT_FALSE(store.getStringList(QStringLiteral("l")).has_value());
    EXPECT_FALSE(store.getInt(QStringLiteral("r")).has_value());
    EXPECT_FALSE(store.getInt(QStringLiteral("u")).has_value()); // beyond a signed 64-bit integer

    // Writing another key keeps every member we could not hand out.
    ASSERT_TRUE(store.setString(QStringLiteral("new"), QStringLiteral("v")));
    PrefsStore reread(path);
    EXPECT_EQ(reread.getString(QStringLiteral("n")), QStringLiteral("3000"));
    EXPECT_EQ(reread.getInt(QStringLiteral("s")), 3000);
    // The getters refuse these members, so the raw text is searched. The exact digits matter:
    // 18446744073709551615 passed through a double would not survive.
    const QByteArray bytes = readFile(path);
    for (const char *member : {R"("l":["a",1])", R"("r":2.5)", R"("o":{"k":[1,null]})", R"("z":null)", R"("u":18446744073709551615)"})
        EXPECT_TRUE(bytes.contains(member)) << member << " in " << bytes.toStdString();

    // A typed write replaces a foreign value.
    ASSERT_TRUE(store.setInt(QStringLiteral("r"), 3));
    EXPECT_EQ(PrefsStore(path).getInt(QStringLiteral("r")), 3);
}

TEST(StatePrefs, CorruptFileIsKeptAsideAndStoreStartsEmpty)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/prefs.json");
    const QByteArray corrupt = R"({"tarvelion.tv.vodFavs":["1","2"], oops)";
    writeFile(path, corrupt);

    PrefsStore store(path);
    // Corrupt is not the same as unreadable: the original bytes are kept aside, so writing loses
    // nothing and the store stays usable.
    EXPECT_TRUE(store.isReadable());
    EXPECT_TRUE(store.keys().isEmpty());
    const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("prefs.json.corrupt-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(dir.path() + QLatin1Char('/') + aside.first()), corrupt);

    // New writes go to a fresh file; the kept copy is untouched.
    ASSERT_TRUE(store.setBool(QStringLiteral("x"), true));
    EXPECT_EQ(readFile(dir.path() + QLatin1Char('/') + aside.first()), corrupt);
}

TEST(StatePrefs, ATopLevelValueThatIsNotAnObjectIsKeptAsideToo)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/prefs.json");
    // This is valid JSON, but an array has no keys to hold preferences, so it is treated like
    // corrupt text.
    writeFile(path, "[1,2,3]");
    PrefsStore store(path);
    EXPECT_TRUE(store.keys().isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("prefs.json.corrupt-*")}, QDir::Files).size(), 1);
}

TEST(StatePrefs, UnreadableFileRefusesWritesUntilItCanBeRead)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/prefs.json");
    // A folder in the file's place cannot be read as a file (unlike a
    // permission bit, this holds for root too).
    ASSERT_TRUE(QDir().mkpath(path));
    PrefsStore store(path);
    EXPECT_FALSE(store.isReadable());
    // Accepting the write would replace stored data the store never saw, so it refuses and does
    // not keep the value in memory either.
    EXPECT_FALSE(store.setString(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_FALSE(store.getString(QStringLiteral("k")).has_value());

    ASSERT_TRUE(QDir(path).removeRecursively());
    writeFile(path, R"({"k":"stored"})");
    // After the reload the store holds k, so writing k2 puts both in the file; without it k would
    // be lost.
    EXPECT_TRUE(store.reload());
    EXPECT_EQ(store.getString(QStringLiteral("k")), QStringLiteral("stored"));
    EXPECT_TRUE(store.setString(QStringLiteral("k2"), QStringLiteral("v")));
    EXPECT_EQ(PrefsStore(path).getString(QStringLiteral("k")), QStringLiteral("stored"));
}
