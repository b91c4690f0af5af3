#pragma once

// Full pages pushed as routes on the app's page navigator (the StackView of
// the root view), and the actions a pushed page is handed to run.
//
//   bool shown = co_await pushPage(this, QUrl("qrc:/Tarvelion/screens/details/DetailsScreen.qml"),
//                                  {{"controller", QVariant::fromValue(controller)}});
//   // here the page has been popped again (or was never shown: `shown` false)

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlComponent;
class QQmlEngine;
class QJSEngine;

// An action given to a page by the code that pushes it (the player's start
// action, an embedded page's close action). QML runs it with `run()`; C++
// awaits it with `start()`. Runs at most once when `once` is set.
class PageAction : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the code that pushes a page")
public:
    using Fn = std::function<QCoro::Task<void>()>;
    explicit PageAction(Fn fn, QObject *parent = nullptr) : QObject(parent), m_fn(std::move(fn)) {}

    bool once = true;
    bool hasRun() const { return m_runs > 0; }

    // Starts the action without waiting for it (a failure is logged).
    Q_INVOKABLE void run();
    // Runs the action and finishes with it.
    QCoro::Task<void> start();

private:
    Fn m_fn;
    int m_runs = 0;
};

// The page navigator of one QML engine. The root view hands it its StackView.
class PageNavigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)

public:
    explicit PageNavigator(QObject *parent);
    static PageNavigator *create(QQmlEngine *qml, QJSEngine *js);
    static PageNavigator *forEngine(QQmlEngine *engine);
    static PageNavigator *of(const QObject *context);

    // The StackView that pages are pushed on; its first page is never popped.
    Q_INVOKABLE void setStack(QQuickItem *stack);
    QQuickItem *stack() const { return m_stack; }

    int depth() const;
    // Pushes `page` with its initial properties; the new page item, or null
    // (logged) when the page could not be built or there is no navigator.
    QQuickItem *push(QQmlComponent *page, const QVariantMap &properties);
    // Pops the top page when there is one above the first; false otherwise.
    Q_INVOKABLE bool pop();
    Q_INVOKABLE bool canPop() const { return depth() > 1; }
    // True when `item` is the top page or inside it (also without a
    // navigator): only the top page may take the focus back for itself.
    Q_INVOKABLE bool isOnTop(QQuickItem *item) const;

signals:
    void depthChanged();
    // The top page is about to be popped: what it must do on leaving happens
    // here, before the page below (whose flow awaits the pop) goes on. The
    // page item itself goes only after the pop transition.
    void popping(QQuickItem *page);

private:
    void restoreFocusAfterDialogs();

    QPointer<QQuickItem> m_stack;
    QMetaObject::Connection m_dialogsWatch;
};

// Pushes a page route and finishes once it has been popped again. False,
// at once, when the page could not be pushed (no navigator, a build error).
QCoro::Task<bool> pushPage(QObject *context, QQmlComponent *page, QVariantMap properties = {});
QCoro::Task<bool> pushPage(QObject *context, QUrl page, QVariantMap properties = {});
// Pops the top page route of the navigator of `context`; false when only the
// first page is left.
bool popPage(QObject *context);
