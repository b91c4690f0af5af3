#include "core/app_log.h"
#include "core/crash_log.h"
#include "core/log_sanitizer.h"
#include "app/startup.h"
#include "runner/app_host.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroTimer>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

struct SanitizeCase {
    const char *name;
    const char *input;
    const char *expected;
};

const SanitizeCase kSanitizeCases[] = {
    {"stream url, upper-case scheme and host", "open HTTP://Example.COM:8080/live/user/secret/123.ts now",
     "open http://example.com:8080/live/user/***/123.ts now"},
    {"three segments: kind, user, password", "http://h.tv/live/user/secret", "http://h.tv/live/user/***"},
    {"every stream kind, any case", "http://h/MOVIE/u/p/9.mkv http://h/series/u/p/1.mp4 http://h/radio/u/p/2",
     "http://h/MOVIE/u/***/9.mkv http://h/series/u/***/1.mp4 http://h/radio/u/***/2"},
    {"two segments stay", "http://h/live/user", "http://h/live/user"},
    {"other first segment stays", "http://h/images/u/p/x.png", "http://h/images/u/p/x.png"},
    {"provider api query", "GET https://h/player_api.php?username=bob&password=s3cret&action=get_live_streams",
     "GET https://h/player_api.php?username=bob&password=***&action=get_live_streams"},
    {"names compared lower-cased", "http://h/x?Token=abc&KEY=1&pwd=2&pass=3&auth=4&secret=5&other=6",
     "http://h/x?Token=***&KEY=***&pwd=***&pass=***&auth=***&secret=***&other=6"},
    {"user info password", "http://bob:hunter2@h.tv/x", "http://bob:***@h.tv/x"},
    {"comma ends the url", "failed http://h/live/u/p/1.ts, retrying", "failed http://h/live/u/***/1.ts, retrying"},
    {"bracket ends the url", "[http://h/live/u/p/1.ts]", "[http://h/live/u/***/1.ts]"},
    {"parenthesis stays part of the url", "(http://h/live/u/p/1.ts)", "(http://h/live/u/***/1.ts)"},
    {"no url: unchanged", "password=hunter2 token=abc", "password=hunter2 token=abc"},
    {"unparsable url falls back to name=value masking", "http://h:99999/x?token=abc&a=1",
     "http://h:99999/x?token=***&a=1"},
};

} // namespace

TEST(Sanitizer, MasksCredentialsInUrls)
{
    for (const SanitizeCase &c : kSanitizeCases)
        EXPECT_EQ(sanitizeLogText(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.name;
}

namespace {

// URLs that strict parsing refuses (as the app logs them when it refuses a
// stream) and bracketed IPv6 hosts: the password must not reach any output.
const SanitizeCase kUnparsedUrlCases[] = {
    {"trailing quote", R"(refusing invalid url: "http://h.tv/live/bob/s3cret/1.ts")",
     R"(refusing invalid url: "http://h.tv/live/bob/***/1.ts")"},
    {"user agent suffix of radio lists", "http://h.tv/live/bob/s3cret/1.ts|User-Agent=VLC/3.0",
     "http://h.tv/live/bob/***/1.ts|User-Agent=VLC/3.0"},
    {"braces", "http://h.tv/movie/bob/s3cret/{id}.mkv", "http://h.tv/movie/bob/***/{id}.mkv"},
    {"caret", "http://h.tv/series/bob/s3cret/a^b.mp4", "http://h.tv/series/bob/***/a^b.mp4"},
    {"stray percent", "http://h.tv/live/bob/s3cret/100%.ts", "http://h.tv/live/bob/***/100%.ts"},
    {"password segment itself unparsable", "http://h.tv/live/bob/s3c%ret/1.ts", "http://h.tv/live/bob/***/1.ts"},
    {"user info of an unparsable url", "http://bob:hunter2@h.tv/x/{a}", "http://bob:***@h.tv/x/{a}"},
    {"user info and stream path", "http://bob:hunter2@h.tv/live/bob/s3cret/1.ts\"",
     "http://bob:***@h.tv/live/bob/***/1.ts\""},
    {"secret query of an unparsable url", "http://h.tv/x/{a}?username=bob&password=s3cret",
     "http://h.tv/x/{a}?username=bob&password=***"},
    {"IPv6 host with a stream path", "open http://[::1]:8080/live/bob/s3cret/1.ts now",
     "open http://[::1]:8080/live/bob/***/1.ts now"},
    {"IPv6 host with user info", "http://bob:hunter2@[fe80::1]/x?token=abc", "http://bob:***@[fe80::1]/x?token=***"},
    {"IPv6 host of an unparsable url", "http://[::1]/live/bob/s3cret/{x}.ts", "http://[::1]/live/bob/***/{x}.ts"},
};

} // namespace

TEST(Sanitizer, UnparsableUrlsLoseTheirPasswordsInEveryOutput)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + QStringLiteral("/tarvelion-crash.log");
    setCrashLogPathForTesting(path);
    for (const SanitizeCase &c : kUnparsedUrlCases) {
        SCOPED_TRACE(c.name);
        const QString input = QString::fromUtf8(c.input);
        const QString expected = QString::fromUtf8(c.expected);
        EXPECT_EQ(sanitizeLogText(input).toStdString(), expected.toStdString());

        AppLog::instance().clear();
        AppLog::instance().warn(QStringLiteral("libmpv"), input);
        ASSERT_EQ(AppLog::instance().count(), 1);
        EXPECT_EQ(AppLog::instance().entries()[0].message.toStdString(), expected.toStdString());

        QFile::remove(path);
        AppLog::instance().clear();
        testing::internal::CaptureStdout();
        logFatal(QStringLiteral("zone"), input);
        const QString console = QString::fromStdString(testing::internal::GetCapturedStdout());
        EXPECT_EQ(console.toStdString(), ("[Tarvelion][FATAL] [zone] " + expected + "\n").toStdString());
        ASSERT_EQ(AppLog::instance().count(), 1);
        EXPECT_EQ(AppLog::instance().entries()[0].message.toStdString(), ("[zone] " + expected).toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(written.endsWith(QStringLiteral(" [zone] ") + expected + QStringLiteral("\n\n"))) << written.toStdString();
        for (const char *secret : {"s3cret", "hunter2"})
            EXPECT_FALSE(written.contains(QLatin1String(secret)) || console.contains(QLatin1String(secret)));
    }
    setCrashLogPathForTesting({});
    AppLog::instance().clear();
}

TEST(Sanitizer, RedactUrlEdges)
{
    EXPECT_EQ(redactUrl(QStringLiteral("   ")), QStringLiteral("   "));
    EXPECT_EQ(redactUrl(QStringLiteral("no-scheme?password=x")), QStringLiteral("no-scheme?password=***"));
    EXPECT_EQ(redactSecretParams(QStringLiteral("a=1&Password=x y&key=z")), QStringLiteral("a=1&Password=*** y&key=***"));
}

TEST(AppLogTest, KeepsNewest500AndNotifiesEachAdd)
{
    AppLog &log = AppLog::instance();
    log.clear();
    QSignalSpy spy(&log, &AppLog::changed);
    for (int i = 0; i < 501; ++i)
        log.info(QStringLiteral("t"), QStringLiteral("m%1").arg(i));
    EXPECT_EQ(spy.count(), 501);
    ASSERT_EQ(log.count(), 500);
    EXPECT_EQ(log.entries().first().message, QStringLiteral("m1"));
    EXPECT_EQ(log.entries().last().message, QStringLiteral("m500"));
    log.clear();
}

TEST(AppLogTest, ClearOnEmptyLogNotifiesNobody)
{
    AppLog &log = AppLog::instance();
    log.clear();
    QSignalSpy spy(&log, &AppLog::changed);
    log.clear();
    EXPECT_EQ(spy.count(), 0);
    log.warn(QStringLiteral("t"), QStringLiteral("x"));
    log.clear();
    EXPECT_EQ(spy.count(), 2);
}

TEST(AppLogTest, FormatsLinesAndExportsWithoutTrailingBreak)
{
    AppLog &log = AppLog::instance();
    log.clear();
    EXPECT_EQ(log.exportText(), QString());
    log.warn(QStringLiteral("socket"), QStringLiteral("GET http://h/live/u/p/1.ts failed"));
    const QString one = log.exportText();
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d\d:\d\d:\d\d\.\d{3} \[WARN\] \[socket\] GET http://h/live/u/\*\*\*/1\.ts failed$)"))
                    .match(one)
                    .hasMatch())
        << one.toStdString();
    log.error(QStringLiteral("player"), QStringLiteral("second"));
    const QString two = log.exportText();
    EXPECT_EQ(two.count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(two.endsWith(QStringLiteral("[ERROR] [player] second")));
    log.clear();
}

class CrashLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.path() + QStringLiteral("/tarvelion-crash.log");
        setCrashLogPathForTesting(path);
        AppLog::instance().clear();
    }
    void TearDown() override { setCrashLogPathForTesting({}); }
    QString fileText()
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll());
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(CrashLogTest, WritesConsoleLogEntryAndFileEntryAllSanitised)
{
    testing::internal::CaptureStdout();
    logFatal(QStringLiteral("framework"), QStringLiteral("open http://h/live/bob/s3cret/1.ts?token=abc failed"),
             QStringLiteral("#0 frame"));
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console, "[Tarvelion][FATAL] [framework] open http://h/live/bob/***/1.ts?token=*** failed\n#0 frame\n");

    const QList<LogEntry> entries = AppLog::instance().entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].level, DiagLevel::error);
    EXPECT_EQ(entries[0].tag, QStringLiteral("crash"));
    EXPECT_EQ(entries[0].message, QStringLiteral("[framework] open http://h/live/bob/***/1.ts?token=*** failed\n#0 frame"));

    const QRegularExpression entry(QStringLiteral(
        R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})? \[framework\] open http://h/live/bob/\*\*\*/1\.ts\?token=\*\*\* failed\n#0 frame\n\n$)"));
    EXPECT_TRUE(entry.match(fileText()).hasMatch()) << fileText().toStdString();
}

TEST_F(CrashLogTest, EntryWithoutStackEndsWithOneEmptyLine)
{
    testing::internal::CaptureStdout();
    logFatal(QStringLiteral("zone"), QStringLiteral("boom"));
    testing::internal::GetCapturedStdout();
    const QRegularExpression entry(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})? \[zone\] boom\n\n$)"));
    EXPECT_TRUE(entry.match(fileText()).hasMatch()) << fileText().toStdString();
}

TEST_F(CrashLogTest, ConcurrentReportsFromThreadsAppendWholeEntries)
{
    testing::internal::CaptureStdout();
    auto worker = [](int id) {
        for (int i = 0; i < 40; ++i)
            logFatal(QStringLiteral("platform"), QStringLiteral("thread %1 error %2 ").arg(id).arg(i).repeated(20));
    };
    std::thread a(worker, 1), b(worker, 2);
    a.join();
    b.join();
    testing::internal::GetCapturedStdout();
    const QStringList records = fileText().split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(records.size(), 80);
    const QRegularExpression entry(
        QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})? \[platform\] (thread (\d) error (\d+) )\2{19}$)"));
    for (const QString &r : records)
        EXPECT_TRUE(entry.match(r).hasMatch()) << r.left(120).toStdString();
    // The AppLog entries of other threads arrive on the GUI thread.
    spinFor(50);
    EXPECT_EQ(AppLog::instance().count(), 80);
}

TEST_F(CrashLogTest, UnwritableFolderCostsOnlyTheFileEntry)
{
    setCrashLogPathForTesting(dir.path() + QStringLiteral("/missing/sub/tarvelion-crash.log"));
    testing::internal::CaptureStdout();
    logFatal(QStringLiteral("zone"), QStringLiteral("still reported"));
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console, "[Tarvelion][FATAL] [zone] still reported\n");
    EXPECT_EQ(AppLog::instance().count(), 1);
}

TEST(CrashTimestamp, MicrosecondsOnlyWhenNotZero)
{
    using namespace std::chrono;
    const auto base = system_clock::time_point(seconds(1700000000)) + milliseconds(52);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.052$)"))
                    .match(crashTimestamp(base))
                    .hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.052007$)"))
                    .match(crashTimestamp(base + microseconds(7)))
                    .hasMatch());
}

namespace {
QStringList g_previousMessages;
void recordingHandler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_previousMessages << message;
}
} // namespace

TEST_F(CrashLogTest, FrameworkHookLogsAndChainsToThePreviousHandler)
{
    g_previousMessages.clear();
    QtMessageHandler original = qInstallMessageHandler(recordingHandler);
    installErrorHooks(nullptr);
    testing::internal::CaptureStdout();
    qCritical("layout failed");
    qWarning("just a warning");
    const std::string console = testing::internal::GetCapturedStdout();
    uninstallErrorHooksForTesting();
    qInstallMessageHandler(original);

    EXPECT_EQ(console, "[Tarvelion][FATAL] [framework] layout failed\n");
    EXPECT_EQ(g_previousMessages, (QStringList{QStringLiteral("layout failed"), QStringLiteral("just a warning")}));
    ASSERT_EQ(AppLog::instance().count(), 1);
    EXPECT_EQ(AppLog::instance().entries()[0].message, QStringLiteral("[framework] layout failed"));
}

TEST_F(CrashLogTest, PlatformHookLogsAndAnswersHandled)
{
    std::function<bool(const QString &)> installed;
    AppHost host;
    host.setPlatformErrorHandler = [&](std::function<bool(const QString &)> h) { installed = std::move(h); };
    installErrorHooks(&host);
    uninstallErrorHooksForTesting();
    ASSERT_TRUE(installed);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(installed(QStringLiteral("escaped event handler")));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(fileText().contains(QStringLiteral(" [platform] escaped event handler\n\n")));
}

namespace {
QCoro::Task<void> failingLater()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    throw std::runtime_error("escaped the zone");
}
} // namespace

TEST_F(CrashLogTest, GuardedZoneReportsEscapedErrorsAndCarriesOn)
{
    testing::internal::CaptureStdout();
    spawnGuarded(failingLater());
    spinFor(60);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console, "[Tarvelion][FATAL] [zone] escaped the zone\n");
    EXPECT_TRUE(fileText().contains(QStringLiteral(" [zone] escaped the zone\n\n")));
}

namespace {

// Points the per-user folders at temporary ones for one test.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

mode_t modeOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

} // namespace

TEST(CrashLogFolder, PerUserRuntimeFolderElseThePerUserCacheFolder)
{
    QTemporaryDir runtime, cache;
    ASSERT_TRUE(runtime.isValid() && cache.isValid());
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QByteArray runtimeDir = QFile::encodeName(runtime.path());
    const QByteArray cacheDir = QFile::encodeName(cache.path() + QStringLiteral("/xdg-cache"));
    ScopedEnv cacheHome("XDG_CACHE_HOME", cacheDir);
    {
        ScopedEnv env("XDG_RUNTIME_DIR", runtimeDir);
        EXPECT_EQ(crashLogPath().toStdString(), (runtime.path() + QStringLiteral("/tarvelion-crash.log")).toStdString());
    }
    // Unset, relative, or not a folder: the cache folder, made owner-only
    // when it is missing.
    const QByteArray notFolder = runtimeDir + "/file";
    QFile(QString::fromUtf8(notFolder)).open(QIODevice::WriteOnly);
    for (const QByteArray &value : {QByteArray(), QByteArray(""), QByteArray("relative/run"), notFolder}) {
        SCOPED_TRACE(value.isNull() ? "unset" : value.constData());
        ScopedEnv env("XDG_RUNTIME_DIR", value);
        EXPECT_EQ(crashLogPath().toStdString(), cacheDir.toStdString() + "/tarvelion-crash.log");
    }
    {
        ScopedEnv env("XDG_RUNTIME_DIR", QByteArray());
        testing::internal::CaptureStdout();
        logFatal(QStringLiteral("zone"), QStringLiteral("into the cache folder"));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(modeOf(QString::fromUtf8(cacheDir)), mode_t(0700));
        EXPECT_TRUE(QFileInfo::exists(QString::fromUtf8(cacheDir) + QStringLiteral("/tarvelion-crash.log")));
    }
    AppLog::instance().clear();
}

TEST_F(CrashLogTest, FileIsOwnerOnlyAndNeverFollowsASymlink)
{
    testing::internal::CaptureStdout();
    logFatal(QStringLiteral("zone"), QStringLiteral("first"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(modeOf(path), mode_t(0600));

    // Someone else's file put in place of the log through a link: it is not written.
    const QString target = dir.path() + QStringLiteral("/victim");
    {
        QFile victim(target);
        ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
        victim.write("untouched");
    }
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
    testing::internal::CaptureStdout();
    logFatal(QStringLiteral("zone"), QStringLiteral("through the link"));
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console, "[Tarvelion][FATAL] [zone] through the link\n");
    QFile victim(target);
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), QByteArray("untouched"));
    EXPECT_EQ(AppLog::instance().count(), 2);
}
