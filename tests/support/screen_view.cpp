/*
 * Shows one QML view in a real window and drives it with synthetic input. The load functions build
 * the root item, and show() hands it to the window and the dialog host, then waits until the
 * window is exposed and active. Page loads first make an empty StackView the root and then push
 * the page through the navigator. Navigator, dialog host and scopes are all looked up by this
 * view's engine, and failures leave their text in m_error.
 */
#include "tests/support/screen_view.h"

#include "app/root_app_state.h"
#include "components/dialog_host.h"
#include "components/page_navigator.h"
#include "core/localisation_scope.h"
#include "core/palette.h"
#include "core/palette_scope.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

ScreenView::ScreenView(QSize size, Rendering rendering)
{
    if (rendering == Rendering::software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    installAppFonts();
    m_view.engine()->addImportPath(QStringLiteral("qrc:/"));
    // The root takes the window's size, so a view without a size of its own still fills the
    // window.
    m_view.setResizeMode(QQuickView::SizeRootObjectToView);
    m_view.resize(size);
    m_view.setColor(Qt::black);
}

ScreenView::~ScreenView()
{
    // The root first: views hold models and scopes that the engine outlives.
    delete m_root;
    m_root = nullptr;
}

bool ScreenView::load(const QUrl &source, const QVariantMap &initialProperties)
{
    QQmlComponent c(m_view.engine(), source);
    // A qrc or local source is compiled at once, so its errors are already known here.
    if (c.isError()) {
        m_error = c.errorString();
        return false;
    }
    QObject *created = c.createWithInitialProperties(initialProperties);
    // The cast gives null both when nothing was created and when the object is no Item; created
    // tells the two apart, and deleting a null one does nothing.
    m_root = qobject_cast<QQuickItem *>(created);
    if (!m_root) {
        m_error = created ? QStringLiteral("the view is not an Item") : c.errorString();
        delete created;
        return false;
    }
    return show();
}

bool ScreenView::loadQml(const QByteArray &qml, const QVariantMap &initialProperties)
{
    QQmlComponent c(m_view.engine());
    // The URL names the inline code in error messages and is the base for its relative URLs.
    c.setData(qml, QUrl(QStringLiteral("qrc:/test/ScreenUnderTest.qml")));
    QObject *created = c.createWithInitialProperties(initialProperties);
    m_root = qobject_cast<QQuickItem *>(created);
    if (!m_root) {
        m_error = created ? QStringLiteral("the view is not an Item") : c.errorString();
        delete created;
        return false;
    }
    return show();
}

bool ScreenView::loadPage(const QUrl &source, const QVariantMap &initialProperties)
{
    // Mirrored for Arabic as the root view mirrors its pages.
    if (!loadQml("import QtQuick\nimport QtQuick.Controls\nimport Tarvelion\n"
                 "StackView { objectName: \"navigator\"; focus: true;"
                 " LayoutMirroring.enabled: LanguageScope.rtl; LayoutMirroring.childrenInherit: true }"))
        return false;
    return pushFirstPage(source, initialProperties);
}

bool ScreenView::loadPageWithAppKeys(const QUrl &source, const QVariantMap &initialProperties)
{
    // Qt Quick offers a key to the focused item first and then to its parents, so this handler
    // sees just the keys the page left unaccepted. The result of AppKeys decides whether the key
    // counts as used.
    if (!loadQml("import QtQuick\nimport QtQuick.Controls\nimport Tarvelion\n"
                 "StackView { id: stack; objectName: \"navigator\"; focus: true;"
                 " LayoutMirroring.enabled: LanguageScope.rtl; LayoutMirroring.childrenInherit: true;"
                 " Keys.onPressed: (event) => { event.accepted = AppKeys.handle(stack.Window.activeFocusItem,"
                 " event.key, event.modifiers) } }"))
        return false;
    return pushFirstPage(source, initialProperties);
}

// Runs once loadQml() has made the StackView the root and shown it. The navigator must be given
// that stack before the push, which is why a page cannot simply be loaded as the root.
bool ScreenView::pushFirstPage(const QUrl &source, const QVariantMap &initialProperties)
{
    PageNavigator::forEngine(m_view.engine())->setStack(m_root);
    QQmlComponent *page = dialogComponent(m_root, source);
    if (page && page->isError()) {
        m_error = page->errorString();
        return false;
    }
    if (!PageNavigator::forEngine(m_view.engine())->push(page, initialProperties)) {
        m_error = QStringLiteral("the page was not pushed");
        return false;
    }
    return true;
}

int ScreenView::pageDepth() const
{
    return PageNavigator::forEngine(const_cast<QQuickView &>(m_view).engine())->depth();
}

QQuickItem *ScreenView::topPage() const
{
    // Read by property name, so a root without a currentItem gives null too.
    return m_root ? qvariant_cast<QQuickItem *>(m_root->property("currentItem")) : nullptr;
}

bool ScreenView::show()
{
    // The item is already built, so there is no source URL or component to pass; the window just
    // adopts it as its root.
    m_view.setContent(QUrl(), nullptr, m_root);
    DialogHost::forEngine(m_view.engine())->setRoot(m_root);
    m_view.show();
    m_view.requestActivate();
    // Items gain active focus only in an active window, so without the second wait the first keys
    // and focusedName() could miss their item.
    if (!QTest::qWaitForWindowExposed(&m_view) || !QTest::qWaitForWindowActive(&m_view)) {
        m_error = QStringLiteral("the window was not shown");
        return false;
    }
    return true;
}

QQuickItem *ScreenView::item(const QString &objectName) const
{
    return m_root ? m_root->findChild<QQuickItem *>(objectName) : nullptr;
}

namespace {
// Searches depth first through visual children, not QObject children as findChild() does, so it
// reaches items that are merely shown below another. When a name occurs twice, the first hit wins.
QQuickItem *findIn(QQuickItem *from, const QString &name)
{
    if (!from)
        return nullptr;
    if (from->objectName() == name)
        return from;
    for (QQuickItem *child : from->childItems())
        if (QQuickItem *hit = findIn(child, name))
            return hit;
    return nullptr;
}
} // namespace

QQuickItem *ScreenView::find(const QString &objectName) const
{
    return findIn(m_view.contentItem(), objectName);
}

QString ScreenView::focusedName() const
{
    QQuickItem *focused = m_view.activeFocusItem();
    return focused ? focused->objectName() : QString();
}

void ScreenView::key(int key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(&m_view, Qt::Key(key), modifiers);
}

void ScreenView::keys(std::initializer_list<int> list)
{
    for (int k : list)
        key(k);
}

void ScreenView::type(const QString &text)
{
    // One press and release per character, carrying the character as the
    // key's text, as a keyboard layout would send it (Arabic included).
    for (const QChar c : text) {
        // Qt's codes for ASCII letters and digits equal their upper-case characters: 'a' becomes
        // 0x41, which is Qt::Key_A. Other characters, a space included, go as Key_unknown and
        // count by their text alone.
        const Qt::Key code = c.isLetterOrNumber() && c.unicode() < 128 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, &m_view, code, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, &m_view, code, QString(c), Qt::NoModifier);
    }
}

void ScreenView::click(QQuickItem *target)
{
    if (!target)
        return;
    // The mouse event needs window coordinates: an unscaled 200x40 item at (100, 50) is clicked at
    // (200, 70).
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(&m_view, Qt::LeftButton, {}, centre.toPoint());
}

bool ScreenView::waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    return QTest::qWaitFor(done, timeoutMs);
}

bool ScreenView::waitForFrame()
{
    bool swapped = false;
    auto connection = QObject::connect(&m_view, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    // Asks for a frame even when nothing in the scene has changed; otherwise the wait could run
    // its full second and return false.
    m_view.update();
    const bool ok = QTest::qWaitFor([&] { return swapped; }, 1000);
    // The lambda refers to a local variable, so the connection must not outlive this call.
    QObject::disconnect(connection);
    return ok;
}

QImage ScreenView::grab() { return m_view.grabWindow(); }

// Each call grabs the whole window; to compare several pixels of one frame, take a single grab()
// and read them from it.
QColor ScreenView::pixel(int x, int y) { return grab().pixelColor(x, y); }

void ScreenView::setLanguage(const QString &language)
{
    LanguageScope::forEngine(m_view.engine())->setLanguage(language);
}

void ScreenView::setPalette(const QString &name, const QString &accent)
{
    ThemeScope::forEngine(m_view.engine())->setScope(applyAccent(paletteByName(name), accent), QString());
}
