/*
 * Owns the app controller and turns its notifications into what the root view shows: the splash or
 * gate stage, the language and theme scopes, and a toast for an oversized list. attach comes
 * before start, because it sets m_engine; without an engine the scopes, the toast and the early
 * compiling of the home are skipped. Fonts load in two steps, so that the splash waits for a
 * single file.
 */
#include "app/root_app_state.h"

#include "components/dialog_host.h"
#include "components/toast_host.h"
#include "core/localisation.h"
#include "app/app_controller.h"
#include "core/app_settings.h"
#include "core/localisation_scope.h"
#include "core/palette_scope.h"
#include "app/startup.h"
#include "playback/desktop_window.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>

namespace {
const QUrl rootSource{QStringLiteral("qrc:/Tarvelion/app/RootApp.qml")};

void addAppFont(const char *file)
{
    QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/") + QLatin1String(file));
}
} // namespace

// Runs once per process and needs the QGuiApplication to exist, as it adds to the font database
// and sets the application font.
void installSplashFont()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The face of the splash's wordmark; the others follow after its first frame.
    addAppFont("Outfit-ExtraBold.ttf");
#ifndef Q_OS_WIN
    // The device ids and log lines are set in "Consolas", a Windows face;
    // elsewhere they take the monospace face every desktop has.
    QFont::insertSubstitution(QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"));
#endif
    QFont font(QStringLiteral("Outfit"));
    // Arabic text falls through to the second family, whose files are added only by
    // installAppFonts.
    font.setFamilies({QStringLiteral("Outfit"), QStringLiteral("Noto Sans Arabic")});
    // Sizes are in pixels, so the system's text scale never changes them.
    font.setPixelSize(16);
    QGuiApplication::setFont(font);
}

// Calls installSplashFont itself, so the two may be called in either order; that is also why the
// ExtraBold file is not in the list here.
void installAppFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    installSplashFont();
    static const char *const files[] = {
        "Outfit-Thin.ttf",     "Outfit-ExtraLight.ttf", "Outfit-Light.ttf",           "Outfit-Regular.ttf",
        "Outfit-Medium.ttf",   "Outfit-SemiBold.ttf",   "Outfit-Bold.ttf",            "Outfit-Black.ttf",
        "NotoSansArabic-Regular.ttf", "NotoSansArabic-Bold.ttf",
    };
    for (const char *f : files)
        addAppFont(f);
}

RootAppState::RootAppState(QObject *parent) : RootAppState(AppControllerDeps::production(), parent) {}

// The controller is a child of this object and is deleted with it, after the destructor body has
// run.
RootAppState::RootAppState(AppControllerDeps deps, QObject *parent) : QObject(parent)
{
    m_controller = new AppController(std::move(deps), this);
    connect(m_controller, &AppController::changed, this, &RootAppState::onControllerChanged);
    connect(m_controller, &AppController::catalogueListTooLarge, this, &RootAppState::onCatalogueListTooLarge);
}

RootAppState::~RootAppState()
{
    m_disposed = true;
    // Disconnected before dispose, so that nothing emitted while the controller shuts down reaches
    // this half-destroyed object.
    disconnect(m_controller, nullptr, this, nullptr);
    m_controller->dispose();
}

// Starts compiling the root before there is a view. The engine caches compiled types by URL, so
// setSource in attach can use the result. The component has no parent: the caller owns it.
QQmlComponent *compileRootAhead(QQmlEngine *engine)
{
    engine->addImportPath(QStringLiteral("qrc:/"));
    return new QQmlComponent(engine, rootSource, QQmlComponent::Asynchronous);
}

void RootAppState::attach(QQuickView *view)
{
    installSplashFont();
    m_engine = view->engine();
    view->engine()->addImportPath(QStringLiteral("qrc:/"));
    // Comes before the window colour is read from the theme scope and before the root is created,
    // so both start with the stored theme and language.
    applyScopes();
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setColor(QColor::fromRgba(ThemeScope::forEngine(m_engine)->palette().background));
    // Has to come before setSource, as initial properties are applied while the root object is
    // being created.
    view->setInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(m_controller)},
                                {QStringLiteral("rootState"), QVariant::fromValue(this)}});
    view->setSource(rootSource);
}

void RootAppState::start()
{
    m_controller->reload();
    // The home is built when the first load ends, and its body and layouts
    // are loaded by address then: they compile on the engine's loader thread
    // while the load waits on the network instead.
    if (!m_engine)
        return;
    QDirIterator home(QStringLiteral(":/Tarvelion/screens/home"), {QStringLiteral("*.qml")}, QDir::Files);
    while (home.hasNext()) {
        const QString file = home.next();
        // The iterator yields paths such as ":/Tarvelion/screens/home/X.qml"; "qrc" in front makes
        // them URLs. The components are children of this object and stay until it goes, which
        // keeps the compiled types in use.
        new QQmlComponent(m_engine, QUrl(QStringLiteral("qrc") + file), QQmlComponent::Asynchronous, this);
    }
}

void RootAppState::onControllerChanged()
{
    if (m_disposed)
        return;
    // Done on every notification, as the theme, accent or language may be what has changed.
    applyScopes();
    const bool booting = bootingFor(m_controller->loading(), m_controller->initialised());
    const GateRoute route = m_controller->gateRoute();
    if (booting != m_booting || route != m_route) {
        // The root never returns to the splash once the first load ended.
        m_booting = m_booting && booting;
        m_route = route;
        emit stageChanged();
    }
}

void RootAppState::onCatalogueListTooLarge(CatalogueKind kind)
{
    if (m_disposed || !m_engine)
        return;
    const QString language = m_controller->settings()->language();
    ToastHost::forEngine(m_engine)->show(listTooLargeText(language, kind), ToastHost::pinResultMs);
}

// Two lookups: for movie, "movies" is translated first and the result fills "name" in the
// "list_too_large" text.
QString RootAppState::listTooLargeText(const QString &language, CatalogueKind kind)
{
    QString list;
    switch (kind) {
    case CatalogueKind::live: list = QStringLiteral("live_tv"); break;
    case CatalogueKind::movie: list = QStringLiteral("movies"); break;
    case CatalogueKind::series: list = QStringLiteral("series"); break;
    case CatalogueKind::radio: list = QStringLiteral("radios"); break;
    }
    return lookupText(language, QStringLiteral("list_too_large"), {{QStringLiteral("name"), lookupText(language, list)}});
}

// Lays the user's accent over the palette of the chosen theme. Does nothing before attach.
void RootAppState::applyScopes()
{
    if (!m_engine)
        return;
    const AppSettings *settings = m_controller->settings();
    LanguageScope::forEngine(m_engine)->setLanguage(settings->language());
    ThemeScope::forEngine(m_engine)->setScope(applyAccent(paletteByName(settings->theme()), settings->accent()),
                                              backgroundImageUrl(*settings));
}

// The request is a coroutine that is not awaited; the text names it for spawnGuarded.
void RootAppState::toggleFullscreen()
{
    spawnGuarded(DesktopWindow::requestToggleFullscreen(), QStringLiteral("DesktopWindow.toggleFullscreen"));
}

// A null context falls back to this object. The leading :: calls the free function; without it the
// method would call itself.
void RootAppState::showLogsDialog(QObject *context)
{
    ::showLogsDialog(context ? context : this);
}
