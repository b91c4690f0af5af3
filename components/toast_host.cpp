/*
 * Keeps one toast host per QML engine and runs its notices one after another. Callers reach a host
 * through forEngine, and show() feeds a queue that showNext() drains, re-arming itself through the
 * one-shot timer until nothing waits.
 */
#include "components/toast_host.h"

#include <QHash>
#include <QPointer>
#include <QQmlEngine>

namespace {
QHash<const QQmlEngine *, QPointer<ToastHost>> &registry()
{
    static QHash<const QQmlEngine *, QPointer<ToastHost>> map;
    return map;
}
} // namespace

ToastHost::ToastHost(QObject *parent) : QObject(parent), m_timer(makeOneShotTimer()) {}

ToastHost *ToastHost::create(QQmlEngine *qml, QJSEngine *)
{
    ToastHost *host = forEngine(qml);
    QJSEngine::setObjectOwnership(host, QJSEngine::CppOwnership);
    return host;
}

ToastHost *ToastHost::forEngine(QQmlEngine *engine)
{
    if (!engine)
        return nullptr;
    // A missing engine gets a null slot here, filled below. The reference holds only while nothing
    // else is inserted into the map.
    QPointer<ToastHost> &slot = registry()[engine];
    if (!slot) {
        // The engine is the parent, so it deletes the host; CppOwnership keeps the JavaScript
        // garbage collector from doing so.
        auto *host = new ToastHost(engine);
        QJSEngine::setObjectOwnership(host, QJSEngine::CppOwnership);
        QObject::connect(engine, &QObject::destroyed, [engine] { registry().remove(engine); });
        slot = host;
    }
    return slot;
}

ToastHost *ToastHost::of(const QObject *context)
{
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    return engine ? forEngine(engine) : nullptr;
}

void ToastHost::show(const QString &message, int durationMs)
{
    if (message.isEmpty())
        return;
    if (m_showing && m_current == message)
        return;
    for (const Entry &e : std::as_const(m_queue))
        if (e.message == message)
            return;
    // A zero or negative duration falls back to defaultMs.
    m_queue.append({message, durationMs > 0 ? durationMs : defaultMs});
    if (!m_showing)
        showNext();
}

QStringList ToastHost::pending() const
{
    QStringList out;
    for (const Entry &e : m_queue)
        out.append(e.message);
    return out;
}

void ToastHost::showNext()
{
    if (m_queue.isEmpty()) {
        m_showing = false;
        m_current.clear();
        emit changed();
        return;
    }
    const Entry next = m_queue.takeFirst();
    m_current = next.message;
    // Set before the signal, so a show() called from a changed handler only queues and does not
    // start a second notice.
    m_showing = true;
    emit changed();
    m_timer->start(next.durationMs, [this] { showNext(); });
}

void showToast(QObject *context, const QString &message, int durationMs)
{
    if (ToastHost *host = ToastHost::of(context))
        host->show(message, durationMs);
}
