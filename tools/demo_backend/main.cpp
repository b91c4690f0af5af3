// The local demo backend: a generated provider catalogue, the device,
// playlist, radio and health routes of the provisioning backend on a
// loopback address, and the build-settings file that points the app at it.
// Every request is printed as it arrives (passwords masked), so the demo's
// console shows the app registering, reading its playlists and loading the
// catalogue and the radio directory.
//
//   demo_backend [--host 127.0.0.1] [--port 8470] [--live N] [--movies N]
//                [--series N] [--settings FILE]

#include "catalogue_generator.h"
#include "tests/support/fake_backend.h"
#include "tests/support/fake_provider.h"
#include "tests/support/media_fixtures.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

namespace {

// The paths the demo serves; the settings file hands them to the app.
const QString kProbePath = QStringLiteral("/api/ping");
// This path and the playlists path end in a slash because they are routed as prefixes in main(): a
// request with more path after the slash still matches.
const QString kRegisterPath = QStringLiteral("/api/device/register/");
const QString kPlaylistsPath = QStringLiteral("/api/device/playlists/");
const QString kSelectPath = QStringLiteral("/api/device/playlist/select");
const QString kProviderPath = QStringLiteral("/player_api.php");
const QString kRadioPath = QStringLiteral("/api/radios");
const QString kUploadPath = QStringLiteral("/upload");
const QString kThemePath = QStringLiteral("/api/theme");
// The account given to the provider. playlistsJson() and the select reply in main() spell out the
// same name and password as literals, so all of them must change together.
const QString kUser = QStringLiteral("demo");
const QString kPassword = QStringLiteral("demo-pass");

// A bare array, so the register reply and the playlists reply can each embed it in an object of
// their own. One entry is active and the other inactive and locked.
QByteArray playlistsJson()
{
    return QByteArrayLiteral(R"j([
        {"id":"demo-1","name":"Demo Playlist","username":"demo","password":"demo-pass","is_active":true,
         "host":"demo.invalid","pin":"0000"},
        {"id":"demo-2","name":"Demo Spare","username":"demo","password":"demo-pass","is_active":false,
         "host":"spare.demo.invalid","locked":true,"pin":"1234"}])j");
}

// The entries differ in form: bitrates are strings, one of them with a unit ("96 kbps"), and that
// entry has no codec, so the app's parser meets incomplete data too.
QByteArray radioDirectoryJson()
{
    return QByteArrayLiteral(R"j({"radios":[
        {"stationuuid":"demo-radio-1","name":"Demo Jazz Lounge","url":"http://127.0.0.1/radio/jazz.mp3",
         "country":"Netherlands","countrycode":"NL","tags":"jazz,lounge","codec":"MP3","bitrate":"128"},
        {"stationuuid":"demo-radio-2","name":"Demo News Desk","url":"http://127.0.0.1/radio/news.aac",
         "country":"Canada","countrycode":"CA","tags":"news,talk","codec":"AAC","bitrate":"64"},
        {"stationuuid":"demo-radio-3","name":"Demo Quran Radio","url":"http://127.0.0.1/radio/quran.mp3",
         "country":"Morocco","countrycode":"MA","tags":"quran","bitrate":"96 kbps"}]})j");
}

QString masked(const QByteArray &target)
{
    // Each value is replaced up to the next "&", and the name is kept through \1:
    // "?username=demo&password=demo-pass&action=x" prints as
    // "?username=demo&password=***&action=x". The pattern is static, so it is built once and not
    // for every request.
    static const QRegularExpression password(QStringLiteral("(password|pass)=[^&]*"));
    QString text = QString::fromUtf8(target);
    text.replace(password, QStringLiteral("\\1=***"));
    return text;
}

// Writes the settings as a flat JSON object of strings. Values go in without escaping, so none may
// hold a quote or a backslash. On failure *error is set, so error must not be null.
bool writeSettings(const QString &path, const QString &base, QString *error)
{
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("defaultBackendUrl"), base},
        {QStringLiteral("secondOriginUrl"), QString()},
        {QStringLiteral("thirdOriginUrl"), QString()},
        {QStringLiteral("originProbePath"), kProbePath},
        {QStringLiteral("deviceRegisterPath"), kRegisterPath},
        {QStringLiteral("devicePlaylistsPath"), kPlaylistsPath},
        {QStringLiteral("playlistSelectPath"), kSelectPath},
        {QStringLiteral("providerApiPath"), kProviderPath},
        {QStringLiteral("radioDirectoryPath"), kRadioPath},
        {QStringLiteral("uploadSitePath"), kUploadPath},
        {QStringLiteral("remoteThemePath"), kThemePath},
    };
    QString json = QStringLiteral("{\n");
    for (qsizetype i = 0; i < values.size(); ++i) {
        // JSON allows no comma after the last member, so the last pair gets an empty third
        // argument. Passing the three strings in one arg() call also keeps a "%1" inside a value
        // from being replaced again.
        json += QStringLiteral("  \"%1\": \"%2\"%3\n")
                    .arg(values[i].first, values[i].second, i + 1 < values.size() ? QStringLiteral(",") : QString());
    }
    json += QStringLiteral("}\n");
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
    // leaves an earlier settings file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(json.toUtf8()) < 0 || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Local demo backend for Tarvelion"));
    cli.addHelpOption();
    cli.addOption({QStringLiteral("host"), QStringLiteral("Loopback address to bind."), QStringLiteral("address"),
                   QStringLiteral("127.0.0.1")});
    cli.addOption({QStringLiteral("port"), QStringLiteral("Port to bind (0 picks one)."), QStringLiteral("port"),
                   QStringLiteral("8470")});
    cli.addOption({QStringLiteral("live"), QStringLiteral("Live channels."), QStringLiteral("n"), QStringLiteral("2000")});
    cli.addOption({QStringLiteral("movies"), QStringLiteral("Movies."), QStringLiteral("n"), QStringLiteral("5000")});
    cli.addOption({QStringLiteral("series"), QStringLiteral("Series."), QStringLiteral("n"), QStringLiteral("800")});
    cli.addOption({QStringLiteral("settings"), QStringLiteral("Write the app's build-settings file here."),
                   QStringLiteral("file")});
    // Ends the program itself on --help or an unknown option, so the code below runs only with
    // options it knows.
    cli.process(app);

    const QString host = cli.value(QStringLiteral("host"));
    if (!host.startsWith(QLatin1String("127."))) {
        std::fprintf(stderr, "demo_backend: only loopback addresses are served\n");
        return 2;
    }
    FakeBackend server;
    if (!server.listen(host, quint16(cli.value(QStringLiteral("port")).toUInt()))) {
        std::fprintf(stderr, "demo_backend: cannot listen on %s:%s\n", qPrintable(host),
                     qPrintable(cli.value(QStringLiteral("port"))));
        return 1;
    }

    CatalogueShape shape;
    // toInt() gives 0 for text that is no number and qMax lifts negative counts to 0, so such an
    // option leaves that kind empty.
    shape.liveCount = qMax(0, cli.value(QStringLiteral("live")).toInt());
    shape.movieCount = qMax(0, cli.value(QStringLiteral("movies")).toInt());
    shape.seriesCount = qMax(0, cli.value(QStringLiteral("series")).toInt());
    // The category counts follow the item counts: the defaults give 2000 / 50 = 40 live, 5000 /
    // 200 = 25 movie and 800 / 60 = 13 series categories. The lower bound keeps one category even
    // with no items, and the upper one holds 50000 channels to 400 categories instead of 1000.
    shape.liveCategories = qBound(1, shape.liveCount / 50, 400);
    shape.movieCategories = qBound(1, shape.movieCount / 200, 300);
    shape.seriesCategories = qBound(1, shape.seriesCount / 60, 120);
    // Needs the bound port, which with --port 0 is known only after listen(); the server therefore
    // listens before the catalogue is described.
    shape.artBase = server.url(QStringLiteral("/art"));

    FakeProvider provider(server, kProviderPath, kRadioPath);
    provider.setAccount(kUser, kPassword);
    provider.setCatalogue(shape);
    provider.setRadioDirectory(FakeReply::json(radioDirectoryJson()));

    server.route("*", kProbePath, FakeReply::empty(204));
    server.routePrefix("*", kRegisterPath, [](const FakeRequest &) {
        // The text stops right after "playlists": so that the array can be appended as its value;
        // the closing brace below completes the object.
        QByteArray body = R"j({"status":"ACTIVE","device_key":"4711","has_playlist":true,"playlists":)j";
        body += playlistsJson();
        body += "}";
        return FakeReply::json(body);
    });
    server.routePrefix("GET", kPlaylistsPath, [](const FakeRequest &) {
        return FakeReply::json("{\"playlists\":" + playlistsJson() + "}");
    });
    server.route("POST", kSelectPath, FakeReply::json(R"j({"ok":true,"username":"demo","password":"demo-pass"})j"));
    // Every live channel plays one two-minute test stream (made with
    // ffmpeg on first start; without ffmpeg the channels answer 404 and the
    // app keeps reconnecting, as it would to a dead channel).
    const QString liveStream = MediaFixtures::liveTs(120);
    if (!liveStream.isEmpty())
        server.routePrefix("GET", QStringLiteral("/live/"), FakeReply::file(liveStream, "video/mp2t"));

    QTextStream out(stdout);
    // Qt::endl flushes after every request, so the lines show at once even when the output goes to
    // a pipe or a file.
    QObject::connect(&server, &FakeBackend::requestReceived, &server, [&out](const FakeRequest &request) {
        out << QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")) << ' '
            << QString::fromLatin1(request.method) << ' ' << masked(request.target) << Qt::endl;
    });

    const QString base = server.baseUrl();
    // Written only after listen() has succeeded, so the file holds the port really in use, also
    // when --port 0 let the system pick it.
    if (cli.isSet(QStringLiteral("settings"))) {
        QString error;
        if (!writeSettings(cli.value(QStringLiteral("settings")), base, &error)) {
            std::fprintf(stderr, "demo_backend: cannot write the settings file: %s\n", qPrintable(error));
            return 1;
        }
    }
    // The counts come from the shape, so they show the values after clamping, not the raw options.
    out << "demo backend on " << base << ": " << shape.liveCount << " live channels, " << shape.movieCount
        << " movies, " << shape.seriesCount << " series" << Qt::endl;
    return app.exec();
}
