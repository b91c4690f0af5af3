// The backend device API: the fixed headers, the registration call with its
// GET fallback and the server-error rule, the status parsing, and the remote
// theme download.

#include "core/build_settings.h"
#include "services/api_client.h"
#include "services/device_api.h"
#include "services/origin_manager.h"
#include "services/remote_theme_client.h"
#include "tests/services/backend_test_util.h"
#include "tests/support/fake_backend.h"
#include "tests/support/scoped_build_settings.h"
#include "tests/support/test_support.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace backend_test;

namespace {

// Its colons show up in two forms: percent-encoded as %3A in request paths, and unchanged in
// header values and the JSON body.
const QString kDevice = QStringLiteral("00:1A:2B:3C:4D:5E");

// One fake backend on 127.0.0.1 configured as the only origin.
class DeviceApiTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running. The server has to listen before the
    // settings are filled, because its base URL becomes the configured origin.
    void SetUp() override
    {
        ASSERT_TRUE(server.listen(QStringLiteral("127.0.0.1")));
        settings.onlyOrigin(server.baseUrl(), [](BuildSettings &s) {
            // The two device paths end in a slash because the encoded device id is appended
            // straight to them; the theme path is requested as it stands.
            s.deviceRegisterPath = QStringLiteral("/api/device/register/");
            s.devicePlaylistsPath = QStringLiteral("/api/device/playlists/");
            s.remoteThemePath = QStringLiteral("/api/theme");
            s.defaultApiPassword = QStringLiteral("fallback-pw");
        });
    }

    QString registerPath() const { return QStringLiteral("/api/device/register/") + kDevice; }

    // Members are destroyed in reverse order, so the server goes away first and the settings that
    // name its address last.
    ScopedBuildSettings settings;
    ScopedPrefs prefs;
    FakeBackend server;
};

// toText() on an object gives its compact JSON, so a whole reply can be compared as one string,
// key order included.
QString rootText(const JsonDoc &doc)
{
    return doc.root().toText();
}

} // namespace

TEST(BackendDevice, LooseBools)
{
    // Four spellings count as true: the JSON values true and 1, and the texts "1" and "true". The
    // match is exact, so "TRUE", "yes" and 2 are false, and so are null and a key that is absent.
    const JsonDoc doc = JsonDoc::parse(QByteArray(
        R"({"t":true,"one":1,"s1":"1","st":"true","f":false,"zero":0,"TRUE":"TRUE","yes":"yes","two":2,"n":null})"));
    struct Case {
        const char *key;
        bool value;
    } cases[] = {{"t", true},     {"one", true},  {"s1", true},   {"st", true},  {"f", false},    {"zero", false},
                 {"TRUE", false}, {"yes", false}, {"two", false}, {"n", false},  {"absent", false}};
    for (const Case &c : cases)
        EXPECT_EQ(parseLooseBool(doc.root()[c.key]), c.value) << c.key;
}

TEST(BackendDevice, DeviceKeyChoice)
{
    // The candidates are tried in the order device_key, pin, key, deviceKey. A value is trimmed,
    // and an empty one, a JSON null or the text "null" is passed over: "  null " gives way to the
    // pin 5521. The default 8142 is passed over too while another candidate has a value, so 8142
    // with pin 1234 gives 1234, and an empty object ends at 8142. Short values are padded with
    // zeros to four characters (42 becomes 0042); longer ones are not cut, and letters keep their
    // case.
    struct Case {
        const char *reply;
        const char *key;
    } cases[] = {
        {R"({"device_key":42})", "0042"},
        {R"({"device_key":"7"})", "0007"},
        {R"({"device_key":"  null ","pin":"5521"})", "5521"},
        {R"({"device_key":"8142","pin":"1234"})", "1234"},
        {R"({"device_key":"8142","pin":"8142"})", "8142"},
        {R"({"device_key":null,"key":"AbC9"})", "AbC9"},
        {R"({"device_key":"","pin":"","key":"","deviceKey":"99"})", "0099"},
        {R"({"device_key":"123456"})", "123456"},
        {R"({})", "8142"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pickDeviceKey(JsonDoc::parse(QByteArray(c.reply)).root()), QString::fromUtf8(c.key)) << c.reply;
}

TEST(BackendDevice, ActivePlaylistChoice)
{
    // The leading 7 is not an object and must be skipped. Two entries carry a mark, "a" through
    // is_primary and "c" through is_active, so the order of the list decides between them. The id
    // "b" occurs twice, told apart only by "n".
    const JsonDoc doc = JsonDoc::parse(QByteArray(
        R"([7,{"id":"a","is_primary":1},{"playlist_id":22},{"id":"c","is_active":"true"},{"id":"b","n":1},{"id":"b","n":2}])"));
    struct Case {
        const char *selected;
        const char *expectedId;
    } cases[] = {
        {"", "a"},    // the first active or primary one
        {"22", "22"}, // selected by "playlist_id"
        {"b", "b"},   // the last entry with that id
        {"zz", "a"},
    };
    // An id that matches nothing, such as "zz", is treated like no selection and falls back to the
    // marked entry "a".
    for (const Case &c : cases) {
        const JsonView active = pickActivePlaylist(doc.root(), QString::fromUtf8(c.selected));
        EXPECT_EQ(pickText(active, {"id", "playlist_id"}), QString::fromUtf8(c.expectedId)) << c.selected;
    }
    // Both entries named "b" have the same id, so the check above cannot tell which was taken; n =
    // 2 shows that it was the later one.
    EXPECT_EQ(pickActivePlaylist(doc.root(), QStringLiteral("b"))["n"].toText(), QStringLiteral("2"));

    // With no entry marked active or primary, the first object of the list is used.
    const JsonDoc none = JsonDoc::parse(QByteArray(R"([{"id":"x"},{"id":"y"}])"));
    EXPECT_EQ(pickText(pickActivePlaylist(none.root(), {}), {"id"}), QStringLiteral("x"));
    // A list without objects gives a missing view. The temporary document lives until the end of
    // the full expression, so isMissing() still runs while it exists.
    EXPECT_TRUE(pickActivePlaylist(JsonDoc::parse(QByteArray("[1,2]")).root(), {}).isMissing());
}

TEST(BackendDevice, StatusParsing)
{
    ScopedBuildSettings settings;
    // This is a plain TEST without the fixture, so the default password has to be set here for the
    // rows that expect "fallback-pw".
    settings.change([](BuildSettings &s) { s.defaultApiPassword = QStringLiteral("fallback-pw"); });

    using R = GateRoute;
    // An empty playlistName, user or password means "not checked in this row", not "expected to be
    // empty". Route, count and device id are compared for each row.
    struct Case {
        const char *name;
        const char *reply;
        const char *selected;
        R route;
        int count;
        const char *playlistName;
        const char *user;
        const char *password;
    } cases[] = {
        {"status maintenance in lower case", R"({"status":"maintenance","playlists":[{"id":1}]})", "", R::maintenance, 1,
         "\u2014", "00:1A:2B:3C:4D:5E", "fallback-pw"},
        {"is_maintenance text 1 wins over playlists", R"({"is_maintenance":"1","playlists":[{"id":1,"name":"Main"}]})",
         "", R::maintenance, 1, "Main", "", ""},
        {"account_status when status absent", R"({"account_status":"Maintenance"})", "", R::maintenance, 0, "", "", ""},
        {"no playlists, has_playlist true", R"({"has_playlist":true})", "", R::home, 0, "", "", ""},
        {"no playlists, has_playlist yes", R"({"has_playlist":"yes"})", "", R::upload, 0, "", "", ""},
        {"playlists as text", R"({"playlists":"p1,p2"})", "", R::upload, 0, "", "", ""},
        {"any entry counts", R"({"playlists":[1,"x",{"id":"a"}]})", "", R::home, 3, "", "", ""},
        {"selected wins over primary",
         R"({"playlists":[{"id":"a","is_primary":1,"name":"A","username":"ua","password":"pa"},{"id":"b","title":"B","user":"ub","pass":"pb"}]})",
         "b", R::home, 2, "B", "ub", "pb"},
        {"without a selected id the primary one",
         R"({"playlists":[{"id":"a","is_primary":1,"name":"A","username":"ua","password":"pa"},{"id":"b","title":"B"}]})",
         "", R::home, 2, "A", "ua", "pa"},
        {"empty password of the active playlist gives the default",
         R"({"password":"reply-pw","playlists":[{"id":"a","password":""}]})", "", R::home, 1, "", "", "fallback-pw"},
        {"reply-level credentials and name", R"({"username":7,"pass":"rp","playlist_name":"Top","playlists":[{"id":"a"}]})",
         "", R::home, 1, "Top", "7", "rp"},
        {"empty name gives the dash", R"({"playlists":[{"id":"a","name":""}]})", "", R::home, 1, "\u2014", "", ""},
        {"not an object", "[1,2]", "", R::upload, 0, "\u2014", "00:1A:2B:3C:4D:5E", "fallback-pw"},
    };
    for (const Case &c : cases) {
        const JsonDoc doc = JsonDoc::parse(QByteArray(c.reply));
        // A reply that is not an object is replaced by an empty view, so "[1,2]" ends with the
        // same defaults as no reply at all.
        const JsonView reply = doc.root().isObject() ? doc.root() : JsonView();
        const DeviceStatus st = parseDeviceStatusReply(kDevice, reply, QString::fromUtf8(c.selected));
        EXPECT_EQ(st.route, c.route) << c.name;
        EXPECT_EQ(st.playlistCount, c.count) << c.name;
        EXPECT_EQ(st.deviceId, kDevice) << c.name;
        // The first character of an empty C string is its terminator, so this guard skips the
        // fields a row leaves open.
        if (*c.playlistName) {
            EXPECT_EQ(st.playlistName, QString::fromUtf8(c.playlistName)) << c.name;
        }
        if (*c.user) {
            EXPECT_EQ(st.username, QString::fromUtf8(c.user)) << c.name;
        }
        if (*c.password) {
            EXPECT_EQ(st.password, QString::fromUtf8(c.password)) << c.name;
        }
    }
    // The defaults of an empty reply.
    const DeviceStatus empty = parseDeviceStatusReply(kDevice, JsonView(), {});
    // The same default that pickDeviceKey() gives for an empty object.
    EXPECT_EQ(empty.deviceKey, QStringLiteral("8142"));
    EXPECT_EQ(empty.username, kDevice);
}

TEST_F(DeviceApiTest, HeadersAreExactAndInOrder)
{
    const HttpHeaders headers = backendHeaders(kDevice);
    // The lists are compared as a whole, so a changed order, a changed letter case or an extra
    // header fails. X-Supplier-Domain holds the host alone, without the port the fake server
    // listens on, and the device id is sent twice, as x-mac and as x-device-id.
    const HttpHeaders expected = {
        {"Accept", "application/json"},
        {"Content-Type", "application/json"},
        {"Cache-Control", "no-cache, no-store"},
        {"Pragma", "no-cache"},
        {"X-Package-Name", "pro.tarvelion"},
        {"X-App-ID", "pro.tarvelion.tv"},
        {"X-Supplier-Domain", "127.0.0.1"},
        {"x-server-id", "vopa"},
        {"x-mac", "00:1A:2B:3C:4D:5E"},
        {"x-device-id", "00:1A:2B:3C:4D:5E"},
    };
    EXPECT_EQ(headers, expected);

    // The supplier domain follows the current origin, "www." included.
    OriginManager::instance().setCurrent(1, QStringLiteral("https://www.Backend.example:8443/"));
    EXPECT_EQ(supplierDomain(), QStringLiteral("www.backend.example"));
    // The origin set above has to be cleared first, so that the changed default URL is the one
    // looked at. Text without a host then gives an empty domain.
    OriginManager::instance().resetForTesting();
    settings.change([](BuildSettings &s) { s.defaultBackendUrl = QStringLiteral("not a url"); });
    EXPECT_EQ(supplierDomain(), QString());
}

TEST_F(DeviceApiTest, RegistrationPostIsExactByteForByte)
{
    // A prefix route is needed because the encoded device id follows the registered path.
    server.routePrefix("POST", QStringLiteral("/api/device/register/"),
                       FakeReply::json(R"({"status":"active","playlists":[{"id":"p1","name":"One"}]})"));
    ApiClient api;

    const JsonDoc reply = runTask(api.registerDevice(kDevice, QStringLiteral("p1")));
    EXPECT_EQ(rootText(reply), QStringLiteral(R"({"status":"active","playlists":[{"id":"p1","name":"One"}]})"));
    // The second call has no playlist id, to show how the body changes without one.
    runTask(api.registerDevice(kDevice, QString()));

    // Exactly two requests also means that neither call went on to the GET. The assertion guards
    // the at() calls below.
    ASSERT_EQ(server.requestCount(), 2);
    const FakeRequest first = server.requests().at(0);
    EXPECT_EQ(first.method, QByteArray("POST"));
    EXPECT_EQ(first.target, QByteArray("/api/device/register/00%3A1A%3A2B%3A3C%3A4D%3A5E"));
    // The body is compared as bytes, so the order of the keys is part of the check; playlist_id
    // comes last.
    EXPECT_EQ(first.body, QByteArray(R"({"mac":"00:1A:2B:3C:4D:5E","device_type":"smarttv",)"
                                     R"("device_label":"Windows Desktop","package_name":"pro.tarvelion",)"
                                     R"("app_id":"pro.tarvelion.tv","supplier_domain":"127.0.0.1","playlist_id":"p1"})"));
    // With an empty playlist id the key is left out altogether, not sent as "" or null.
    EXPECT_EQ(server.requests().at(1).body,
              QByteArray(R"({"mac":"00:1A:2B:3C:4D:5E","device_type":"smarttv",)"
                         R"("device_label":"Windows Desktop","package_name":"pro.tarvelion",)"
                         R"("app_id":"pro.tarvelion.tv","supplier_domain":"127.0.0.1"})"));

    // Our headers arrive in order and with their letters; the platform's own
    // (Host, Content-Length, Connection, ...) may sit between them.
    QList<QByteArray> ours;
    // The outer loop walks the received headers, so the list keeps the order of arrival. Names are
    // compared with their case: a lower-cased "x-package-name" would match nothing, drop out and
    // make the comparison below fail.
    for (const auto &h : first.headers) {
        for (const auto &e : backendHeaders(kDevice)) {
            if (h.first == e.first)
                ours << h.first + ": " + h.second;
        }
    }
    QList<QByteArray> expected;
    for (const auto &e : backendHeaders(kDevice))
        expected << e.first + ": " + e.second;
    EXPECT_EQ(ours, expected);
}

TEST_F(DeviceApiTest, RegistrationFallsBackToGet)
{
    // A dropped connection or a 5xx answer moves the call on to GET, and the call fails only if
    // that goes wrong in the same way. A 4xx answer is a reply and its body is returned. A body
    // that is not a JSON object becomes {} without a second request.
    struct Case {
        const char *name;
        FakeReply post;
        FakeReply get;
        bool fails;
        const char *reply;
    } cases[] = {
        {"refused POST", FakeReply::drop(), FakeReply::json(R"({"via":"get"})"), false, R"({"via":"get"})"},
        {"POST answered 503", FakeReply::text("down", "text/plain", 503), FakeReply::json(R"({"via":"get"})"), false,
         R"({"via":"get"})"},
        {"POST 4xx is a reply", FakeReply::json(R"({"status":"blocked"})", 403), FakeReply::json("{}"), false,
         R"({"status":"blocked"})"},
        {"not an object", FakeReply::json("[1,2]"), FakeReply::json("{}"), false, "{}"},
        {"invalid JSON", FakeReply::text("<html>oops</html>", "text/html"), FakeReply::json("{}"), false, "{}"},
        {"both answered 5xx", FakeReply::empty(500), FakeReply::empty(502), true, ""},
        {"both dropped", FakeReply::drop(), FakeReply::drop(), true, ""},
    };
    for (const Case &c : cases) {
        // Routes and recorded requests are cleared for each row, so the GET count below belongs to
        // that row alone.
        server.clearRoutes();
        server.clearRequests();
        server.routePrefix("POST", QStringLiteral("/api/device/register/"), c.post);
        server.routePrefix("GET", QStringLiteral("/api/device/register/"), c.get);
        ApiClient api;
        if (c.fails) {
            EXPECT_TRUE(errorOf(api.registerDevice(kDevice, QString())).has_value()) << c.name;
        } else {
            EXPECT_EQ(rootText(runTask(api.registerDevice(kDevice, QString()))), QString::fromUtf8(c.reply)) << c.name;
        }
        // Only GETs are collected, because the fallback is what is counted; the number of POSTs is
        // left open.
        const QList<FakeRequest> gets = [&] {
            QList<FakeRequest> out;
            for (const FakeRequest &r : server.requests()) {
                if (r.method == "GET")
                    out << r;
            }
            return out;
        }();
        // The rows without a fallback are picked out by their names, so renaming one of them means
        // changing its name here too.
        const bool expectGet = QByteArray(c.name) != "POST 4xx is a reply" && QByteArray(c.name) != "not an object"
            && QByteArray(c.name) != "invalid JSON";
        // Checked with ASSERT because gets[0] is read next.
        ASSERT_EQ(gets.size(), expectGet ? 1 : 0) << c.name;
        if (expectGet) {
            EXPECT_EQ(gets[0].target, QByteArray("/api/device/register/00%3A1A%3A2B%3A3C%3A4D%3A5E")) << c.name;
            // The GET carries no JSON; the device is identified by the path and the headers alone.
            EXPECT_TRUE(gets[0].body.isEmpty()) << c.name;
            EXPECT_EQ(gets[0].header("x-device-id"), QByteArray("00:1A:2B:3C:4D:5E")) << c.name;
            EXPECT_EQ(gets[0].header("X-Supplier-Domain"), QByteArray("127.0.0.1")) << c.name;
        }
    }
}

TEST_F(DeviceApiTest, RegistrationReplyIsDecodedByItsCharset)
{
    ApiClient api;
    // A lone E9 byte is "é" in ISO-8859-1 but not valid UTF-8, so the body has to be converted by
    // its announced charset before it is parsed.
    const QByteArray latin1Body = QByteArray("{\"playlist_name\":\"Caf") + char(0xE9) + "\"}";
    server.routePrefix("POST", QStringLiteral("/api/device/register/"),
                       FakeReply::text(latin1Body, "application/json; charset=ISO-8859-1"));
    const JsonDoc reply = runTask(api.registerDevice(kDevice, QString()));
    EXPECT_EQ(reply.root()["playlist_name"].toText(), QStringLiteral("Caf\u00e9"));
}

TEST_F(DeviceApiTest, DevicePlaylistsAreFetchedWithTheDeviceHeaders)
{
    // Three entries go in and two come out: the one without an id is dropped. The title may come
    // from "name" and is upper-cased, and the number 7 under "playlist_id" becomes the text "7".
    server.routePrefix("GET", QStringLiteral("/api/device/playlists/"),
                       FakeReply::json(R"({"playlists":[{"id":"p1","name":"first"},{"title":"no id"},{"playlist_id":7}]})"));
    ApiClient api;
    const QList<DevicePlaylist> list = runTask(api.fetchDevicePlaylists(kDevice));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].title, QStringLiteral("FIRST"));
    EXPECT_EQ(list[1].id, QStringLiteral("7"));
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests().first().header("x-mac"), QByteArray("00:1A:2B:3C:4D:5E"));

    server.clearRoutes();
    // A broken connection gives an empty list here, where registerDevice() reports an error.
    server.routePrefix("GET", QStringLiteral("/api/device/playlists/"), FakeReply::drop());
    EXPECT_TRUE(runTask(api.fetchDevicePlaylists(kDevice)).isEmpty());
}

TEST_F(DeviceApiTest, RemoteThemeDownload)
{
    // Only status 200 with a JSON object counts as a theme. The 201 row has the same body as the
    // first one, so its status alone makes the difference.
    struct Case {
        const char *name;
        FakeReply reply;
        bool found;
    } cases[] = {
        {"object", FakeReply::json(R"({"active_theme":"emerald"})"), true},
        {"status 201", FakeReply::json(R"({"active_theme":"emerald"})", 201), false},
        {"not found", FakeReply::empty(404), false},
        {"a list", FakeReply::json("[1]"), false},
        {"garbage", FakeReply::garbage(), false},
    };
    for (const Case &c : cases) {
        server.clearRoutes();
        server.clearRequests();
        server.route("GET", QStringLiteral("/api/theme"), c.reply);
        const std::optional<JsonDoc> doc = runTask(RemoteThemeClient().fetch());
        EXPECT_EQ(doc.has_value(), c.found) << c.name;
        if (doc) {
            EXPECT_EQ(doc->root()["active_theme"].toText(), QStringLiteral("emerald"));
        }
    }
    // The requests are cleared in each round, so what is left comes from the last row. More than
    // one is allowed; only the first is looked at.
    ASSERT_GE(server.requestCount(), 1);
    const FakeRequest seen = server.requests().first();
    EXPECT_EQ(seen.header("Accept"), QByteArray("application/json"));
    EXPECT_EQ(seen.header("Cache-Control"), QByteArray("no-cache, no-store"));
    EXPECT_EQ(seen.header("Pragma"), QByteArray("no-cache"));
    // The theme is fetched without the device's identity, unlike the device calls.
    EXPECT_FALSE(seen.hasHeader("x-device-id"));

    // A backend that never answers: none after 2.8 s, and the origin stays.
    OriginManager::instance().setCurrent(1, server.baseUrl());
    server.clearRoutes();
    server.route("GET", QStringLiteral("/api/theme"), FakeReply::hang());
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(runTask(RemoteThemeClient().fetch()).has_value());
    // The bounds are loose by 20 ms below, for timer rounding, and by 1500 ms above, for a busy
    // machine.
    EXPECT_GE(t.elapsed(), RemoteThemeClient::timeoutMs - 20);
    EXPECT_LT(t.elapsed(), RemoteThemeClient::timeoutMs + 1500);
    EXPECT_EQ(OriginManager::instance().current(), server.baseUrl());
}
