#pragma once

// The screen test harness: a real window (offscreen, software-rendered) with
// the app's QML module, fonts, language and theme scopes and dialog host set
// up as the root view sets them up, in which a test loads one view (a module
// file or inline QML), hands it its model through initial properties, sends
// real key events and reads pixels.
//
//   ScreenView v;
//   v.load(QUrl("qrc:/Tarvelion/screens/search/SearchScreen.qml"), {{"model", QVariant::fromValue(&model)}});
//   v.key(Qt::Key_Down);
//   EXPECT_EQ(v.focusedName(), "firstResult");

#include <QImage>
#include <QQuickView>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class QQuickItem;

class ScreenView {
public:
    // `software`: the scene graph draws in software on any platform, as the
    // screen tests want. `programChoice`: the graphics API the program set
    // before its first window stays, so a probe under an X server can draw
    // the video surface through OpenGL.
    enum class Rendering { software, programChoice };
    explicit ScreenView(QSize size = QSize(1600, 900), Rendering rendering = Rendering::software);
    ~ScreenView();
    ScreenView(const ScreenView &) = delete;
    ScreenView &operator=(const ScreenView &) = delete;

    // Loads a view and shows it; false (with `error()`) when it fails to build.
    bool load(const QUrl &source, const QVariantMap &initialProperties = {});
    // Inline QML, which may `import Tarvelion`.
    bool loadQml(const QByteArray &qml, const QVariantMap &initialProperties = {});
    // Loads a page as the first route of a page navigator, as the app shows
    // its pages, so the pages it pushes and pops can be followed.
    bool loadPage(const QUrl &source, const QVariantMap &initialProperties = {});
    // As loadPage, with the app-wide keys of the root view under the pages:
    // a key no control used acts as at the root (the arrows move the focus
    // between controls, OK activates).
    bool loadPageWithAppKeys(const QUrl &source, const QVariantMap &initialProperties = {});
    // The routes on the page navigator and the page on top (null without one).
    int pageDepth() const;
    QQuickItem *topPage() const;

    QQuickItem *root() const { return m_root; }
    QQuickView &window() { return m_view; }
    const QString &error() const { return m_error; }
    // The item of that objectName below the root, or null.
    QQuickItem *item(const QString &objectName) const;
    // The item of that objectName anywhere in the window, dialogs included
    // (they sit on the window's overlay, not below the root).
    QQuickItem *find(const QString &objectName) const;
    // The objectName of the item with the active focus (empty without one).
    QString focusedName() const;

    // A key press and release on the window, as the keyboard sends it.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void keys(std::initializer_list<int> keys);
    void type(const QString &text);
    void click(QQuickItem *item);

    // Waits (processing events) until `done` holds or `timeoutMs` passes.
    bool waitUntil(const std::function<bool()> &done, int timeoutMs = 2000);
    // Waits for the next frame to be drawn.
    bool waitForFrame();
    QImage grab();
    QColor pixel(int x, int y);

    // Language and palette as the root view applies them from the settings.
    void setLanguage(const QString &language);
    void setPalette(const QString &name, const QString &accent = {});

private:
    bool show();
    bool pushFirstPage(const QUrl &source, const QVariantMap &initialProperties);
    QQuickView m_view;
    QQuickItem *m_root = nullptr;
    QString m_error;
};
