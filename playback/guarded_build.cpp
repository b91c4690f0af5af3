/*
 * Holds one QML view inside itself and replaces it when the source changes. Setters only store
 * values until the component is complete; after that a new source rebuilds at once, while a new
 * tag or new properties wait for the next build. A build drops the old view first, and each way
 * out of it, be it success, an empty source or a failure, emits builtChanged once, with item and
 * failed already up to date.
 */
#include "playback/guarded_build.h"

#include "core/crash_log.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

GuardedBuild::GuardedBuild(QQuickItem *parent) : QQuickItem(parent) {}

GuardedBuild::~GuardedBuild()
{
    delete m_item.data();
}

void GuardedBuild::setSource(const QUrl &source)
{
    if (m_source == source)
        return;
    m_source = source;
    emit sourceChanged();
    // While QML is still creating this item, tag and properties may not be assigned yet, so the
    // first build is left to componentComplete.
    if (isComponentComplete())
        build();
}

void GuardedBuild::setTag(const QString &tag)
{
    if (m_tag == tag)
        return;
    m_tag = tag;
    emit tagChanged();
}

void GuardedBuild::setProperties(const QVariantMap &properties)
{
    // Read once, when the view is built: the view binds to what it is given.
    m_properties = properties;
    emit propertiesChanged();
}

void GuardedBuild::componentComplete()
{
    QQuickItem::componentComplete();
    build();
}

void GuardedBuild::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (m_item)
        m_item->setSize(newGeometry.size());
}

void GuardedBuild::build()
{
    delete m_item.data();
    m_item = nullptr;
    m_failed = false;
    if (m_source.isEmpty()) {
        emit builtChanged();
        return;
    }
    QQmlEngine *engine = qmlEngine(this);
    if (!engine) {
        fail(QStringLiteral("no QML engine for ") + m_source.toString());
        return;
    }
    // Module files are local: the component is ready (or broken) at once.
    QQmlComponent component(engine, m_source, QQmlComponent::PreferSynchronous);
    if (!component.isReady()) {
        fail(component.errorString().trimmed());
        return;
    }
    QObject *made = component.createWithInitialProperties(m_properties, qmlContext(this));
    // A root that is no QQuickItem, such as a plain QtObject, casts to null and is deleted here,
    // as nothing owns it yet. When creation itself failed, made is null too and the component
    // carries the error text.
    auto *item = qobject_cast<QQuickItem *>(made);
    if (!item) {
        delete made;
        fail(component.isError() ? component.errorString().trimmed()
                                 : QStringLiteral("not a visual item: ") + m_source.toString());
        return;
    }
    // The QObject parent gives ownership, the parent item puts the view into the scene; it needs
    // both to live and to be drawn.
    item->setParent(this);
    item->setParentItem(this);
    item->setSize(size());
    m_item = item;
    emit builtChanged();
}

void GuardedBuild::fail(const QString &error)
{
    m_failed = true;
    logFatal(m_tag, error.isEmpty() ? QStringLiteral("build failed: ") + m_source.toString() : error);
    emit builtChanged();
}
