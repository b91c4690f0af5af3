/*
 * Checks how the look of the app is worked out, from stored names and a remote theme document down
 * to colours and sizes. Palettes are found by name and may have their accent replaced; a remote
 * document is parsed, reduced to a fingerprint and applied through `AppSettings`, which saves the
 * result to preferences. `ThemeScope` holds the resulting palette and background for QML and
 * signals when something visible changes. The remaining tests cover contrast against a fill,
 * clamped sizes and the padding derived from the window.
 */
#include "core/app_settings.h"
#include "core/palette.h"
#include "core/palette_scope.h"
#include "core/prefs_store.h"
#include "core/remote_theme.h"
#include "core/sizing.h"
#include "tests/support/test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(UiPalette, PaletteByNameTakesAliasesAndFallsBackToEmerald)
{
    struct Case {
        const char *name;
        const char *palette;
        QRgb accent;
    } cases[] = {
        {"navy", "navy", 0xFFFFC107},          {" Royal_Navy ", "navy", 0xFFFFC107},
        {"charcoal", "charcoal", 0xFFFF9F0A},  {"swift_charcoal", "charcoal", 0xFFFF9F0A},
        {"SAPPHIRE", "sapphire", 0xFF00E5FF},  {"midnight_sapphire", "sapphire", 0xFF00E5FF},
        {"emerald", "emerald", 0xFF10B981},    {"deep_obsidian", "emerald", 0xFF10B981},
        {"", "emerald", 0xFF10B981},           {"purple", "emerald", 0xFF10B981},
    };
    for (const Case &c : cases) {
        // The rows show that surrounding spaces and letter case are ignored: " Royal_Navy " ends
        // as "navy". An unknown name such as "purple" yields the emerald palette instead of an
        // error, so callers get a usable palette for any text.
        const Palette p = paletteByName(QString::fromLatin1(c.name));
        EXPECT_EQ(p.name, QString::fromLatin1(c.palette)) << c.name;
        EXPECT_EQ(p.accent, c.accent) << c.name;
        // In the palettes found by name, the second accent equals the first and the background
        // equals the surface. A new palette that breaks either pairing fails here.
        EXPECT_EQ(p.accentAlt, p.accent) << c.name;
        EXPECT_EQ(p.background, p.surface) << c.name;
    }
    EXPECT_EQ(navyPalette().onAccent, 0xFF1A1206u);
    EXPECT_EQ(sapphirePalette().onAccent, 0xFF042018u);
}

TEST(UiPalette, AccentParsing)
{
    // An empty optional means the text is refused. In the three-digit form each digit is doubled,
    // so "#FC7" becomes FFCC77, and alpha is set to FF in every accepted row. "+FFC10" has six
    // characters, so a length check alone would let it through; each character has to be a hex
    // digit, which also rules out a sign, an inner space or a "0x" prefix.
    struct Case {
        const char *text;
        std::optional<QRgb> colour;
    } cases[] = {
        {"#FFC107", 0xFFFFC107},   {"ffc107", 0xFFFFC107}, {"  #00e5ff ", 0xFF00E5FF},
        {"#FC7", 0xFFFFCC77},      {"abc", 0xFFAABBCC},     {"#000000", 0xFF000000},
        {"#FFFFC107", std::nullopt}, // alpha is not accepted
        {"#FFC10", std::nullopt},  {"red", std::nullopt},    {"", std::nullopt},
        {"#", std::nullopt},       {"0xFFC107", std::nullopt}, {"0xFC7", std::nullopt},
        {"+FFC10", std::nullopt},  {"-FFC10", std::nullopt}, {"#FF C107", std::nullopt},
        {"##FFC107", std::nullopt}, {"#GGGGGG", std::nullopt}, {"+1", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseAccentColor(QString::fromLatin1(c.text)), c.colour) << '"' << c.text << '"';
}

TEST(UiPalette, AccentOverrideReplacesAccentsAndResetsSharedColours)
{
    // Three shared colours are given values that no real palette would have, so it shows below
    // that applying an accent sets them to fixed values and does not carry them over.
    Palette odd = charcoalPalette();
    odd.panel = 0xFF000001;
    odd.highlight = 0xFF000002;
    odd.highlightDark = 0xFF000003;

    const Palette p = applyAccent(odd, QStringLiteral("#336699"));
    EXPECT_EQ(p.accent, 0xFF336699u);
    EXPECT_EQ(p.accentAlt, 0xFF336699u);
    EXPECT_EQ(p.panel, 0xFF121826u);
    EXPECT_EQ(p.highlight, 0xFFFFC107u);
    EXPECT_EQ(p.highlightDark, 0xFFE5A910u);
    EXPECT_EQ(p.name, odd.name);
    EXPECT_EQ(p.background, odd.background);
    EXPECT_EQ(p.glow, odd.glow);
    EXPECT_EQ(p.glowAlt, odd.glowAlt);
    EXPECT_EQ(p.onAccent, odd.onAccent);

    // A text that does not parse returns the palette untouched. The comparison covers the odd
    // colours as well, so the reset above must not happen when the accent is refused.
    for (const char *bad : {"#12345678", "12345", "teal", ""})
        EXPECT_EQ(applyAccent(odd, QString::fromLatin1(bad)), odd) << bad;

    EXPECT_EQ(focusAccentColor(emeraldPalette()), 0xFF00A86Bu);
    // The focus colour is not read from the accent: emerald keeps 00A86B even after its accent is
    // replaced by 123456. The sapphire palette gives its own accent.
    EXPECT_EQ(focusAccentColor(applyAccent(emeraldPalette(), "#123456")), 0xFF00A86Bu);
    EXPECT_EQ(focusAccentColor(sapphirePalette()), 0xFF00E5FFu);
}

TEST(UiPalette, BackgroundImageOnlyForHttpImages)
{
    struct Case {
        const char *type;
        const char *image;
        const char *shown;
    } cases[] = {
        {"image", " https://cdn.example/bg.jpg ", "https://cdn.example/bg.jpg"},
        {"image", "http://127.0.0.1:8000/a.png", "http://127.0.0.1:8000/a.png"},
        {"image", "HTTPS://cdn.example/bg.jpg", "HTTPS://cdn.example/bg.jpg"},
        {"preset", "https://cdn.example/bg.jpg", ""},
        {"Image", "https://cdn.example/bg.jpg", ""},
        {"image", "   ", ""},
        {"image", "file:///etc/passwd", ""},
        {"image", "qrc:/Tarvelion/app/RootApp.qml", ""},
        {"image", "javascript:alert(1)", ""},
        {"image", "/home/user/bg.jpg", ""},
        {"image", "https://", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(backgroundImageUrl(QString::fromLatin1(c.type), QString::fromLatin1(c.image)),
                  QString::fromLatin1(c.shown))
            << c.type << " " << c.image;
}

TEST(UiPalette, RemoteThemeDocumentNestedOrFlat)
{
    const QByteArray flat = R"({"active_theme":"swift_charcoal","accent_color":"#00E5FF","bg_type":"image",
                               "bg_image_url":"https://x/bg.jpg","layout_mode":"hero_spotlight"})";
    // The same settings wrapped in a `theme` object must give an equal config; the neighbouring
    // `ok` field plays no part.
    const QByteArray nested = R"({"ok":true,"theme":)" + flat + "}";
    const JsonDoc a = JsonDoc::parse(flat);
    const JsonDoc b = JsonDoc::parse(nested);
    const RemoteThemeConfig fromFlat = RemoteThemeConfig::fromJson(a.root());
    EXPECT_EQ(fromFlat, RemoteThemeConfig::fromJson(b.root()));
    EXPECT_EQ(fromFlat.activeTheme, "swift_charcoal");
    EXPECT_EQ(fromFlat.fingerprint(), "swift_charcoal|hero_spotlight|#00E5FF|image|https://x/bg.jpg");
    EXPECT_TRUE(fromFlat.hasImage());

    // The fingerprint joins theme, layout, accent, background type and image address with bars. A
    // missing or null field takes its default, but an empty accent stays empty. Numbers and
    // booleans become text. `theme` is used as the nested document when it is an object, even an
    // empty one, so the outer "emerald" is ignored there; when it is a plain string the outer
    // fields are read instead. An image of only spaces stays in the fingerprint but does not count
    // as an image.
    struct Case {
        const char *json;
        const char *fingerprint;
        bool hasImage;
    } cases[] = {
        {"{}", "royal_navy|floating_minimal|#FFC107|preset|", false},
        {R"({"theme":null,"active_theme":null,"accent_color":""})", "royal_navy|floating_minimal||preset|", false},
        {R"({"theme":"navy","accent_color":123,"layout_mode":true})", "royal_navy|true|123|preset|", false},
        {R"({"theme":{},"active_theme":"emerald"})", "royal_navy|floating_minimal|#FFC107|preset|", false},
        {R"({"bg_type":"image","bg_image_url":"  "})", "royal_navy|floating_minimal|#FFC107|image|  ", false},
        {R"({"bg_type":"IMAGE","bg_image_url":"https://x"})", "royal_navy|floating_minimal|#FFC107|IMAGE|https://x", false},
    };
    for (const Case &c : cases) {
        const JsonDoc doc = JsonDoc::parse(QByteArray(c.json));
        const RemoteThemeConfig config = RemoteThemeConfig::fromJson(doc.root());
        EXPECT_EQ(config.fingerprint(), QString::fromLatin1(c.fingerprint)) << c.json;
        EXPECT_EQ(config.hasImage(), c.hasImage) << c.json;
    }
}

namespace {
// Parses a theme document for the tests below. `doc` is gone once this returns, so the config has
// to hold its own copies of the texts.
RemoteThemeConfig themeDoc(const char *json)
{
    const JsonDoc doc = JsonDoc::parse(QByteArray(json));
    return RemoteThemeConfig::fromJson(doc.root());
}
} // namespace

TEST(UiPalette, RemoteThemeAppliesUnlessTheUserOverrodeTheSameDocument)
{
    ScopedPrefs prefs;
    AppSettings settings;
    runTask(settings.load());
    // Attached after the load, so that only notifications from applying the theme are counted.
    QSignalSpy notified(&settings, &AppSettings::changed);

    const RemoteThemeConfig first = themeDoc(
        R"({"theme":{"active_theme":"midnight_sapphire","accent_color":" #ff9f0a ","bg_type":"preset","layout_mode":"modern_bento"}})");
    // The result tells whether the document was applied. Long names are stored in their short form
    // ("midnight_sapphire" as "sapphire", "modern_bento" as "bento") and the accent loses its
    // spaces, while one call gives one notification for all fields together.
    EXPECT_TRUE(runTask(settings.applyRemoteTheme(first)));
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(settings.theme(), "sapphire");
    EXPECT_EQ(settings.layout(), "bento");
    EXPECT_EQ(settings.accent(), "#ff9f0a");
    EXPECT_EQ(settings.bgType(), "preset");
    EXPECT_EQ(prefs.store().getString("tarvelion.tv.theme"), "sapphire");
    EXPECT_EQ(prefs.store().getString("tarvelion.tv.layout.v2"), "bento");
    EXPECT_EQ(prefs.store().getString("tarvelion.tv.accent"), "#ff9f0a");
    // The stored fingerprint is what a later call compares against to tell the same document from
    // a changed one.
    EXPECT_EQ(prefs.store().getString("tarvelion.tv.remoteThemeFp"), first.fingerprint());
    EXPECT_EQ(prefs.store().getBool("tarvelion.tv.appearanceLocalOverride"), false);

    // No override yet: the same document applies again at the next start.
    EXPECT_TRUE(runTask(settings.applyRemoteTheme(first)));

    // The user picks charcoal: the same document no longer wins.
    runTask(settings.setTheme("swift_charcoal"));
    EXPECT_EQ(settings.theme(), "charcoal");
    EXPECT_EQ(prefs.store().getBool("tarvelion.tv.appearanceLocalOverride"), true);
    notified.clear();
    // Two things together make the document lose: the local override is set and the fingerprint
    // equals the stored one. A refusal must leave settings and preferences as they were and stay
    // silent.
    EXPECT_FALSE(runTask(settings.applyRemoteTheme(first)));
    EXPECT_EQ(notified.count(), 0);
    EXPECT_EQ(settings.theme(), "charcoal");
    EXPECT_EQ(prefs.store().getString("tarvelion.tv.theme"), "charcoal");

    // A layout choice is an override too.
    runTask(settings.setLayout("cinematic_strip"));
    EXPECT_EQ(settings.layout(), "strip");
    EXPECT_FALSE(runTask(settings.applyRemoteTheme(first)));

    // The backend changes the accent: the document wins and clears the override.
    const RemoteThemeConfig changed = themeDoc(
        R"({"active_theme":"obsidian","accent_color":"#10B981","bg_type":"image","bg_image_url":"","layout_mode":"strip"})");
    // The fingerprint differs from the stored one, so the override no longer counts. All the
    // document's fields are taken over, including the theme the user had picked, and the new
    // fingerprint is stored for the next comparison.
    EXPECT_TRUE(runTask(settings.applyRemoteTheme(changed)));
    EXPECT_EQ(settings.theme(), "emerald");
    EXPECT_EQ(settings.layout(), "strip");
    EXPECT_EQ(settings.bgType(), "image");
    EXPECT_EQ(settings.bgImage(), "");
    EXPECT_EQ(backgroundImageUrl(settings), "");
    EXPECT_EQ(prefs.store().getBool("tarvelion.tv.appearanceLocalOverride"), false);
    EXPECT_EQ(prefs.store().getString("tarvelion.tv.remoteThemeFp"), changed.fingerprint());

    // Unknown names are stored in their normal form.
    EXPECT_TRUE(runTask(settings.applyRemoteTheme(themeDoc(R"({"active_theme":"vaporwave","layout_mode":"grid"})"))));
    // An unknown theme from a document becomes "navy", whereas `paletteByName` turns an unknown
    // name into emerald. The name therefore has to be normalised before it is stored, or the
    // palette looked up later would be a different one.
    EXPECT_EQ(settings.theme(), "navy");
    EXPECT_EQ(settings.layout(), "bento");
    EXPECT_EQ(paletteByName(settings.theme()).name, "navy");

    // An image background is kept as stored, trimmed.
    EXPECT_TRUE(runTask(settings.applyRemoteTheme(
        themeDoc(R"({"bg_type":"image","bg_image_url":"  https://cdn.example/bg.jpg "})"))));
    EXPECT_EQ(settings.bgImage(), "https://cdn.example/bg.jpg");
    EXPECT_EQ(backgroundImageUrl(settings), "https://cdn.example/bg.jpg");
}

TEST(UiPalette, ThemeScopeNotifiesOnlyOnVisibleChanges)
{
    ThemeScope scope(nullptr);
    QSignalSpy spy(&scope, &ThemeScope::changed);
    EXPECT_EQ(scope.palette().name, "emerald");

    scope.setScope(emeraldPalette(), {});
    EXPECT_EQ(spy.count(), 0);

    Palette sameLook = emeraldPalette();
    // This palette is no longer equal to the emerald one, yet no signal may follow. The scope must
    // compare the watched fields, not whole palettes.
    sameLook.glow = 0x11223344; // not one of the watched fields
    scope.setScope(sameLook, {});
    EXPECT_EQ(spy.count(), 0);

    scope.setScope(applyAccent(emeraldPalette(), "#123456"), {});
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(scope.accent(), QColor(0x12, 0x34, 0x56));

    // The palette is unchanged here and the background address alone brings the count to 2. The
    // next step keeps accent and address but takes the navy colours, which counts again; repeating
    // it does not.
    scope.setScope(applyAccent(emeraldPalette(), "#123456"), "https://x/bg.jpg");
    EXPECT_EQ(spy.count(), 2);
    scope.setScope(applyAccent(navyPalette(), "#123456"), "https://x/bg.jpg");
    EXPECT_EQ(spy.count(), 3);
    scope.setScope(applyAccent(navyPalette(), "#123456"), "https://x/bg.jpg");
    EXPECT_EQ(spy.count(), 3);

    EXPECT_EQ(ThemeScope::paletteOf(nullptr), emeraldPalette());
    // At this point the scope itself holds a navy palette, but the lookup goes by the object's
    // place in a QML tree, not by what the object is. With no tree it falls back to emerald.
    EXPECT_EQ(ThemeScope::paletteOf(&scope), emeraldPalette()); // not inside a QML tree
}

TEST(UiPalette, AmberGivesWayWhereItWouldVanishIntoTheFill)
{
    // A highlighted icon is amber unless the fill is as light as amber
    // itself; then the palette's on-accent colour.
    struct Case {
        Palette palette;
        QRgb expected;
    } cases[] = {
        {emeraldPalette(), UiColours::amber},
        {navyPalette(), navyPalette().onAccent},         // an amber accent
        {charcoalPalette(), charcoalPalette().onAccent}, // orange, as light as amber
        {sapphirePalette(), sapphirePalette().onAccent}, // cyan, as light as amber
        {applyAccent(emeraldPalette(), "#123456"), UiColours::amber},
    };
    // Arguments are the fill, the preferred colour and the replacement. An accent override keeps
    // the palette's own on-accent colour, so the last row shows that a dark fill such as 123456
    // still leaves amber in place.
    for (const Case &c : cases)
        EXPECT_EQ(readableOn(c.palette.accent, UiColours::amber, c.palette.onAccent), c.expected)
            << qPrintable(c.palette.name) << " " << std::hex << c.palette.accent;
    // The two ends of the scale: white on black gives (1 + 0.05) / (0 + 0.05) = 21, and a colour
    // on itself gives 1.
    EXPECT_DOUBLE_EQ(contrastRatio(0xFFFFFFFF, 0xFF000000), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(UiColours::amber, UiColours::amber), 1.0);
}

TEST(UiSizing, ClampedFractions)
{
    struct Case {
        double fraction, size, lo, hi, expected;
    } cases[] = {
        {0.5, 100, 10, 80, 50}, {0.5, 100, 60, 80, 60}, {0.5, 100, 10, 40, 40},
        {0.5, 100, 80, 60, 60}, // bounds the wrong way round: same range
        {0.5, 100, 40, 10, 40}, {0, 0, 5, 5, 5}, {0.1, -500, 0, 10, 0},
    };
    // The size is fraction times length, held between the bounds: 0.5 of 100 is 50, raised to 60
    // by a lower bound of 60. Bounds of 80 and 60 must act as 60 to 80; `std::clamp` with its
    // bounds reversed would be undefined. A negative length gives -50 and ends at the lower bound
    // 0.
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(clampSize(c.fraction, c.size, c.lo, c.hi), c.expected)
            << c.fraction << " " << c.size << " " << c.lo << " " << c.hi;
}

TEST(UiSizing, ButtonAndPagePaddingFollowTheWindow)
{
    // At 1280x720 the values lie inside their limits and equal 1.4% of the width (17.92), 1.2% of
    // the height (8.64) and 2.2% of the height (15.84). The larger and smaller windows hit the
    // limits: 1920 would give 26.88 but stops at 22, and 800 would give 11.2 but is raised to 14.
    // Icon-only buttons have 11 on both sides whatever the window, and their label size still
    // follows it.
    struct Case {
        double w, h;
        bool iconOnly;
        double padH, padV, label;
    } cases[] = {
        {1280, 720, false, 17.92, 8.64, 15.84}, {1920, 1080, false, 22, 12, 18}, {800, 600, false, 14, 8, 15},
        {1280, 720, true, 11, 11, 15.84},       {3840, 2160, true, 11, 11, 18},
    };
    for (const Case &c : cases) {
        const TvButtonMetrics m = tvButtonMetrics(c.w, c.h, c.iconOnly);
        EXPECT_NEAR(m.paddingH, c.padH, 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(m.paddingV, c.padV, 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(m.labelSize, c.label, 1e-9) << c.w << "x" << c.h;
    }
    // Neither value is at a limit here: 2% of 1600 is 32 and 1.8% of 900 is 16.2.
    const PagePadding p = pagePadding(1600, 900);
    EXPECT_NEAR(p.horizontal, 32, 1e-9);
    EXPECT_NEAR(p.vertical, 16.2, 1e-9);
}
