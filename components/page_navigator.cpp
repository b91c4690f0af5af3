#include "components/page_navigator.h"

#include "components/components_logging.h"
#include "components/dialog_host.h"
#include "core/app_log.h"
#include "core/guarded_task.h"

#include <QCoro/QCoroSignal>
#include <QHash>
#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

namespace {
class DepthRelay : public QObject {
    Q_OBJECT
signals:
    void changed();
};

QHash<const QQmlEngine *, QPointer<PageNavigator>> &registry()
{
    static QHash<const QQmlEngine *, QPointer<PageNavigator>> map;
    return map;
}

void warn(const QString &text)
{
    AppLog::instance().warn(QStringLiteral("framework"), text);
}
} // namespace

void PageAction::run()
{
    spawnGuarded(start(), QStringLiteral("PageAction.run"));
}

QCoro::Task<void> PageAction::start()
{
    if (!m_fn || (once && m_runs > 0))
        co_return;
    ++m_runs;
    // The function is copied: the action may be dropped while it runs.
    Fn fn = m_fn;
    auto task = fn();
    co_await std::move(task);
}

PageNavigator::PageNavigator(QObject *parent) : QObject(parent) {}

PageNavigator *PageNavigator::create(QQmlEngine *qml, QJSEngine *)
{
    PageNavigator *navigator = forEngine(qml);
    QJSEngine::setObjectOwnership(navigator, QJSEngine::CppOwnership);
    return navigator;
}

PageNavigator *PageNavigator::forEngine(QQmlEngine *engine)
{
    if (!engine)
        return nullptr;
    QPointer<PageNavigator> &slot = registry()[engine];
    if (!slot) {
        auto *navigator = new PageNavigator(engine);
        QJSEngine::setObjectOwnership(navigator, QJSEngine::CppOwnership);
        QObject::connect(engine, &QObject::destroyed, [engine] { registry().remove(engine); });
        slot = navigator;
    }
    return slot;
}

PageNavigator *PageNavigator::of(const QObject *context)
{
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    if (!engine) {
        if (DialogHost *host = DialogHost::of(context); host && host->root())
            engine = qmlEngine(host->root());
    }
    return engine ? forEngine(engine) : nullptr;
}

void PageNavigator::setStack(QQuickItem *stack)
{
    if (m_stack)
        disconnect(m_stack, nullptr, this, nullptr);
    disconnect(m_dialogsWatch);
    m_stack = stack;
    if (stack)
        connect(stack, SIGNAL(depthChanged()), this, SIGNAL(depthChanged()));
    // A closed dialog leaves the focus on the window (or wherever a page
    // below took it): once the last one has gone, the top page gets it back,
    // and with it the control the user was on.
    if (DialogHost *host = stack ? DialogHost::forEngine(qmlEngine(stack)) : nullptr) {
        m_dialogsWatch = connect(host, &DialogHost::openCountChanged, this, [this, host] {
            if (host->openCount() == 0)
                QTimer::singleShot(1, this, [this] { restoreFocusAfterDialogs(); });
        });
    }
    emit depthChanged();
}

bool PageNavigator::isOnTop(QQuickItem *item) const
{
    QQuickItem *top = m_stack ? qvariant_cast<QQuickItem *>(m_stack->property("currentItem")) : nullptr;
    if (!item || !top)
        return item != nullptr;
    return item == top || top->isAncestorOf(item);
}

void PageNavigator::restoreFocusAfterDialogs()
{
    QQuickItem *top = m_stack ? qvariant_cast<QQuickItem *>(m_stack->property("currentItem")) : nullptr;
    if (!top || !top->window())
        return;
    DialogHost *host = DialogHost::forEngine(qmlEngine(m_stack));
    if (host && host->openCount() > 0)
        return;
    QQuickItem *focused = top->window()->activeFocusItem();
    if (focused && (focused == top || top->isAncestorOf(focused)))
        return;
    top->forceActiveFocus(Qt::OtherFocusReason);
}

int PageNavigator::depth() const
{
    return m_stack ? m_stack->property("depth").toInt() : 0;
}

QQuickItem *PageNavigator::push(QQmlComponent *page, const QVariantMap &properties)
{
    QQmlEngine *engine = m_stack ? qmlEngine(m_stack) : nullptr;
    if (!engine || !page) {
        warn(QStringLiteral("page not pushed: no navigator"));
        return nullptr;
    }
    if (page->isLoading())
        warn(QStringLiteral("page not pushed: %1 is still loading").arg(page->url().toString()));
    if (!page->isReady()) {
        warn(QStringLiteral("page %1 failed to build: %2").arg(page->url().toString(), page->errorString()));
        return nullptr;
    }
    // StackView.push takes its arguments as JavaScript values.
    QJSValue stack = engine->newQObject(m_stack);
    QJSValue pushFn = stack.property(QStringLiteral("push"));
    const QJSValue result = pushFn.callWithInstance(
        stack, {engine->newQObject(page), engine->toScriptValue(properties)});
    QJSEngine::setObjectOwnership(m_stack, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(page, QJSEngine::CppOwnership);
    auto *item = qobject_cast<QQuickItem *>(result.toQObject());
    if (result.isError() || !item) {
        warn(QStringLiteral("page %1 failed to build: %2").arg(page->url().toString(), result.toString()));
        return nullptr;
    }
    qCDebug(lcComponents).noquote() << "page pushed:" << page->url().toString() << "depth" << depth();
    return item;
}

bool PageNavigator::pop()
{
    if (!canPop())
        return false;
    QQmlEngine *engine = qmlEngine(m_stack);
    if (!engine)
        return false;
    if (auto *top = qvariant_cast<QQuickItem *>(m_stack->property("currentItem")))
        emit popping(top);
    QJSValue stack = engine->newQObject(m_stack);
    QJSEngine::setObjectOwnership(m_stack, QJSEngine::CppOwnership);
    stack.property(QStringLiteral("pop")).callWithInstance(stack);
    qCDebug(lcComponents) << "page popped: depth" << depth();
    return true;
}

QCoro::Task<bool> pushPage(QObject *context, QQmlComponent *page, QVariantMap properties)
{
    PageNavigator *navigator = PageNavigator::of(context);
    if (!navigator) {
        warn(QStringLiteral("page not pushed: no navigator"));
        co_return false;
    }
    const int below = navigator->depth();
    QPointer<QQuickItem> item = navigator->push(page, properties);
    if (!item)
        co_return false;
    QPointer<PageNavigator> guard = navigator;
    // Popped once the navigator is back at the depth below the page (or
    // gone); the item itself may outlive that by its exit transition.
    while (guard && item && guard->stack() && guard->depth() > below) {
        // Each wait goes through a relay of its own: QCoro resumes through a
        // queued call that refers to its awaiter, so a second change queued
        // before the first resumed this loop would reach a freed awaiter.
        // Queued calls to a deleted relay are dropped with it.
        // The page, the StackView or the navigator going (the view closing
        // with pages still pushed) also ends the wait, so no flow is left
        // suspended for good.
        DepthRelay relay;
        QObject::connect(guard.data(), &PageNavigator::depthChanged, &relay, &DepthRelay::changed);
        QObject::connect(guard.data(), &QObject::destroyed, &relay, &DepthRelay::changed);
        QObject::connect(item.data(), &QObject::destroyed, &relay, &DepthRelay::changed);
        if (QQuickItem *stack = guard->stack())
            QObject::connect(stack, &QObject::destroyed, &relay, &DepthRelay::changed);
        auto changed = qCoro(&relay, &DepthRelay::changed);
        co_await std::move(changed);
    }
    co_return true;
}

QCoro::Task<bool> pushPage(QObject *context, QUrl page, QVariantMap properties)
{
    PageNavigator *navigator = PageNavigator::of(context);
    QQmlEngine *engine = navigator && navigator->stack() ? qmlEngine(navigator->stack()) : nullptr;
    if (!engine) {
        warn(QStringLiteral("page %1 not pushed: no navigator").arg(page.toString()));
        co_return false;
    }
    QQmlComponent *component = dialogComponent(navigator->stack(), page);
    auto pushed = pushPage(context, component, std::move(properties));
    const bool shown = co_await std::move(pushed);
    co_return shown;
}

bool popPage(QObject *context)
{
    PageNavigator *navigator = PageNavigator::of(context);
    return navigator && navigator->pop();
}

#include "page_navigator.moc"
