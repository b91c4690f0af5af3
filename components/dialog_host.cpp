#include "components/dialog_host.h"

#include "components/components_logging.h"
#include "core/app_log.h"

#include <QCoro/QCoroSignal>
#include <QHash>
#include <QQmlEngine>
#include <QQuickItem>

#include <utility>

namespace {
QHash<const QQmlEngine *, QPointer<DialogHost>> &registry()
{
    static QHash<const QQmlEngine *, QPointer<DialogHost>> map;
    return map;
}

DialogHost::LogsDialogOpener &logsOpener()
{
    static DialogHost::LogsDialogOpener opener;
    return opener;
}
} // namespace

DialogHost::DialogHost(QObject *parent) : QObject(parent) {}

DialogHost::~DialogHost()
{
    // The dialogs still open end as dismissed, so the flows awaiting them
    // resume (through a queued call on the handle, which therefore is no
    // child of the host) and end instead of waiting for good.
    const QList<QPointer<DialogHandle>> open = std::exchange(m_open, {});
    for (const QPointer<DialogHandle> &handle : open) {
        if (handle)
            finish(handle, false, {}, true);
    }
}

void DialogHost::finish(DialogHandle *handle, bool hasValue, const QVariant &value, bool hostGoing)
{
    handle->m_finished = true;
    if (hasValue)
        handle->m_value = value.isNull() ? QVariant() : value;
    // A flow awaiting the handle deletes it once it has resumed: the
    // resumption is a queued call on the handle, and a handle deleted
    // before that call is delivered (a flush of deferred deletes comes
    // first) would leave the flow suspended for good.
    emit handle->finished();
    if (handle->awaited)
        return;
    if (hostGoing)
        delete handle;
    else
        handle->deleteLater();
}

DialogHost *DialogHost::create(QQmlEngine *qml, QJSEngine *)
{
    DialogHost *host = forEngine(qml);
    QJSEngine::setObjectOwnership(host, QJSEngine::CppOwnership);
    return host;
}

DialogHost *DialogHost::forEngine(QQmlEngine *engine)
{
    if (!engine)
        return nullptr;
    QPointer<DialogHost> &slot = registry()[engine];
    if (!slot) {
        auto *host = new DialogHost(engine);
        QJSEngine::setObjectOwnership(host, QJSEngine::CppOwnership);
        QObject::connect(engine, &QObject::destroyed, [engine] { registry().remove(engine); });
        slot = host;
    }
    return slot;
}

DialogHost *DialogHost::of(const QObject *context)
{
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    return engine ? forEngine(engine) : nullptr;
}

void DialogHost::setRoot(QQuickItem *root)
{
    m_root = root;
}

DialogHandle *DialogHost::open(QQmlComponent *content, const QString &label, const QVariantMap &properties,
                               DialogPlacement placement)
{
    // No parent: the handle outlives the host until its flow has resumed.
    auto *handle = new DialogHandle;
    handle->label = label;
    QQmlEngine *engine = qmlEngine(this) ? qmlEngine(this) : qobject_cast<QQmlEngine *>(parent());
    if (!m_root || !content || !engine) {
        AppLog::instance().warn(QStringLiteral("framework"), QStringLiteral("dialog \"%1\" has no root to open on").arg(label));
        handle->m_finished = true;
        return handle;
    }
    if (!m_frame)
        m_frame = new QQmlComponent(engine, QUrl(QStringLiteral("qrc:/Tarvelion/components/AppDialog.qml")), this);
    QVariantMap initial{{QStringLiteral("parent"), QVariant::fromValue<QObject *>(m_root)},
                        {QStringLiteral("content"), QVariant::fromValue<QObject *>(content)},
                        {QStringLiteral("label"), label},
                        {QStringLiteral("contentProperties"), properties},
                        {QStringLiteral("atBottom"), placement == DialogPlacement::bottomCentre}};
    QObject *popup = m_frame->createWithInitialProperties(initial, qmlContext(m_root));
    if (!popup) {
        AppLog::instance().warn(QStringLiteral("framework"),
                                QStringLiteral("dialog \"%1\" failed: %2").arg(label, m_frame->errorString()));
        handle->m_finished = true;
        return handle;
    }
    QJSEngine::setObjectOwnership(popup, QJSEngine::CppOwnership);
    // The popup goes with the host (and the engine); a popup that goes while
    // its dialog is open ends that dialog as dismissed.
    popup->setParent(this);
    handle->popup = popup;
    connect(popup, &QObject::destroyed, this, [this, guard = QPointer<DialogHandle>(handle)] {
        if (guard && m_open.removeAll(guard) > 0) {
            emit openCountChanged();
            finish(guard, false, {}, false);
        }
    });
    m_open.append(handle);
    emit openCountChanged();
    QMetaObject::invokeMethod(popup, "open");
    return handle;
}

bool DialogHost::inTopDialog(const QQuickItem *item) const
{
    if (!item || m_open.isEmpty() || !m_open.last() || !m_open.last()->popup)
        return false;
    // The popup's own item (the content item's parent) holds everything the
    // dialog shows.
    auto *content = qvariant_cast<QQuickItem *>(m_open.last()->popup->property("contentItem"));
    QQuickItem *frame = content ? content->parentItem() : nullptr;
    return frame && (frame == item || frame->isAncestorOf(item));
}

bool DialogHost::requestFocus(QQuickItem *item)
{
    if (!item)
        return false;
    if (m_open.isEmpty() || inTopDialog(item)) {
        item->forceActiveFocus(Qt::OtherFocusReason);
        return true;
    }
    // As forceActiveFocus, item and then each focus scope around it takes
    // the focus within its own scope, but the walk stops below the scope
    // that holds the active focus (the window's, while a dialog has it):
    // focusing there would take the keys from the dialog.
    QQuickItem *node = item;
    while (node) {
        QQuickItem *scope = node->parentItem();
        while (scope && !scope->isFocusScope())
            scope = scope->parentItem();
        if (!scope || scope->hasActiveFocus())
            break;
        node->setFocus(true, Qt::OtherFocusReason);
        node = scope;
    }
    qCDebug(lcComponents).noquote() << "focus kept by the dialog" << topLabel() << "; later:" << item->objectName();
    return false;
}

bool DialogHost::requestFocusFor(QQuickItem *item, Qt::FocusReason reason)
{
    if (!item)
        return false;
    DialogHost *host = DialogHost::of(item);
    if (!host || host->openCount() == 0) {
        item->forceActiveFocus(reason);
        return true;
    }
    return host->requestFocus(item);
}

void DialogHost::closeTop()
{
    if (m_open.isEmpty() || !m_open.last() || !m_open.last()->popup)
        return;
    QMetaObject::invokeMethod(m_open.last()->popup, "dismiss");
}

void DialogHost::closeTopWith(const QVariant &value)
{
    if (m_open.isEmpty() || !m_open.last() || !m_open.last()->popup)
        return;
    QMetaObject::invokeMethod(m_open.last()->popup, "finish", Q_ARG(QVariant, value));
}

void DialogHost::popupClosed(QObject *popup, bool hasValue, const QVariant &value)
{
    for (int i = 0; i < m_open.size(); ++i) {
        DialogHandle *handle = m_open[i];
        if (!handle || handle->popup != popup)
            continue;
        m_open.removeAt(i);
        emit openCountChanged();
        // The closed popup is not needed any more.
        if (handle->popup)
            handle->popup->deleteLater();
        finish(handle, hasValue, value, false);
        return;
    }
}

void DialogHost::setLogsDialogOpener(LogsDialogOpener opener)
{
    logsOpener() = std::move(opener);
}

void DialogHost::showLogsDialog(QObject *context)
{
    if (logsOpener())
        logsOpener()(context ? context : this);
}

QCoro::Task<std::optional<QVariant>> showAppDialog(QObject *context, QQmlComponent *content, QString label,
                                                   QVariantMap properties, DialogPlacement placement)
{
    DialogHost *host = DialogHost::of(context);
    if (!host)
        co_return std::nullopt;
    QPointer<DialogHandle> handle = host->open(content, label, properties, placement);
    if (handle)
        handle->awaited = true;
    if (handle && !handle->isFinished()) {
        // Awaited through a named task: GCC 12 mishandles a temporary task
        // inside a co_await expression (the flow was never resumed).
        auto closed = qCoro(handle.data(), &DialogHandle::finished);
        co_await std::move(closed);
    }
    if (!handle)
        co_return std::nullopt;
    std::optional<QVariant> value = handle->value();
    handle->deleteLater();
    co_return value;
}

QQmlComponent *dialogComponent(QObject *context, const QUrl &url)
{
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    if (!engine) {
        if (DialogHost *host = DialogHost::of(context); host && host->root())
            engine = qmlEngine(host->root());
    }
    if (!engine)
        return nullptr;
    const QString name = QStringLiteral("tarvelion.dialog:") + url.toString();
    if (auto *existing = engine->findChild<QQmlComponent *>(name, Qt::FindDirectChildrenOnly))
        return existing;
    auto *component = new QQmlComponent(engine, url, engine);
    component->setObjectName(name);
    return component;
}

void closeDialog(QObject *context)
{
    if (DialogHost *host = DialogHost::of(context))
        host->closeTop();
}

void showLogsDialog(QObject *context)
{
    if (DialogHost *host = DialogHost::of(context))
        host->showLogsDialog(context);
}
