/*
 * Chains PIN prompts into coroutines that answer whether the user may go on. Each flow builds a
 * check function, hands it to the installed PinFlowUi and waits; only a yes or no comes back, so a
 * newly typed PIN is carried out through a shared string. The context and the controller are held
 * by guarded pointers and tested again after a wait before they are used. The settings hold the
 * parental PIN and the unlocks, while the account PIN is worked out from the playlist or the
 * device key.
 */
#include "screens/parental/pin_flows.h"

#include "components/dialog_host.h"
#include "components/toast_host.h"
#include "app/app_controller.h"
#include "core/app_log.h"
#include "core/app_settings.h"
#include "core/build_settings.h"
#include "core/localisation_scope.h"
#include "core/pin_hash.h"
#include "screens/parental/pin_pad_dialog_state.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>

namespace {

// The compiled dialog of `file` in the engine of `context`, made once per
// engine.
QQmlComponent *dialogComponent(QObject *context, const QString &file)
{
    // qmlEngine gives null for an object without a QML context, so a missing context and a plain
    // C++ object both end with no component.
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    if (!engine)
        return nullptr;
    const QString name = QStringLiteral("tarvelion.parental.") + file;
    // The object name is the cache key, for the pad tarvelion.parental.PinPadDialog.qml. Searching
    // the direct children is enough, as the component is made a child of the engine, which then
    // also ends its life.
    if (auto *existing = engine->findChild<QQmlComponent *>(name, Qt::FindDirectChildrenOnly))
        return existing;
    auto *component =
        new QQmlComponent(engine, QUrl(QStringLiteral("qrc:/Tarvelion/screens/parental/") + file), engine);
    component->setObjectName(name);
    return component;
}

class AppPinFlowUi : public PinFlowUi {
public:
    QCoro::Task<bool> prompt(QObject *context, QString title, QString subtitle, PinCheckFn check) override
    {
        return showPinPrompt(context, std::move(title), std::move(subtitle), std::move(check));
    }
    QCoro::Task<void> showParentalDialog(QObject *context, AppController *controller) override
    {
        QQmlComponent *component = dialogComponent(context, QStringLiteral("ParentalDialog.qml"));
        QVariantMap properties;
        properties.insert(QStringLiteral("controller"), QVariant::fromValue<QObject *>(controller));
        const QString label = QStringLiteral("parental");
        co_await showAppDialog(context, component, label, properties);
    }
    void showNotice(QObject *context, QString text) override
    {
        showToast(context, text, ToastHost::pinResultMs);
    }
};

PinFlowUi *&installedUi()
{
    static PinFlowUi *ui = nullptr;
    return ui;
}

// The context has closed (or the app is going away): the flow stops.
bool gone(const QPointer<QObject> &context, const QPointer<AppController> &controller)
{
    return !context || !controller;
}

} // namespace

QString pinModeText(PinMode mode)
{
    return mode == PinMode::changePin ? QStringLiteral("PinMode.changePin") : QStringLiteral("PinMode.playlist");
}

PinFlowUi &pinFlowUi()
{
    static AppPinFlowUi app;
    return installedUi() ? *installedUi() : app;
}

void installPinFlowUi(PinFlowUi *ui)
{
    // Only the plain pointer is kept, so a UI must be taken out with null before it is destroyed.
    installedUi() = ui;
}

QCoro::Task<bool> showPinPrompt(QObject *context, QString title, QString subtitle, PinCheckFn check)
{
    QQmlComponent *component = dialogComponent(context, QStringLiteral("PinPadDialog.qml"));
    // The pad holds the check by a guarded pointer: it may outlive this frame
    // by its closing transition.
    auto *pinCheck = new PinCheck(std::move(check));
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), title);
    properties.insert(QStringLiteral("subtitle"), subtitle);
    properties.insert(QStringLiteral("check"), QVariant::fromValue<QObject *>(pinCheck));
    const QString label = QStringLiteral("pin");
    const std::optional<QVariant> value = co_await showAppDialog(context, component, label, properties);
    // The check was made without a parent, so this flow frees it once the dialog has answered. The
    // deletion waits for the event loop, and the pad's guarded pointer then turns null by itself.
    pinCheck->deleteLater();
    // Three things must hold: a value came back, it is a bool, and it is true. The type test
    // matters because toBool also turns other types into true, for example the number 1.
    co_return value && value->metaType() == QMetaType::fromType<bool>() && value->toBool();
}

QCoro::Task<bool> promptParentalPin(QObject *context, AppController *controller, QString subtitle)
{
    QPointer<QObject> ctx = context;
    QPointer<AppController> ctl = controller;
    if (gone(ctx, ctl))
        co_return false;
    const QString title = tr(ctx, QStringLiteral("enter_pin"));
    if (subtitle.isEmpty())
        subtitle = tr(ctx, QStringLiteral("parental"));
    // The check reads the lock state as it is when the entry is complete.
    QPointer<AppSettings> settings = ctl->settings();
    // Captures the settings by a guarded pointer; if they go away while the pad is open, the entry
    // is refused.
    PinCheckFn check = [settings](const QString &entry) {
        return settings && verifyParentalPin(settings->parental(), entry);
    };
    const bool ok = co_await pinFlowUi().prompt(ctx, title, subtitle, std::move(check));
    // A right PIN counts for nothing once the screen or the controller has gone, so a caller that
    // gets true can go straight on with both.
    co_return ok && !gone(ctx, ctl);
}

QCoro::Task<std::optional<QString>> promptNewPin(QObject *context, QString title, QString subtitle)
{
    QPointer<QObject> ctx = context;
    if (!ctx)
        co_return std::nullopt;
    // The prompt answers with a bool only, so the check leaves the accepted PIN here. Shared
    // ownership keeps the string alive for the check, which may outlive this frame.
    auto typed = std::make_shared<QString>();
    PinCheckFn check = [typed](const QString &entry) {
        const QString pin = normalizePin(entry);
        // A refused entry keeps the pad open for another try and leaves the string as it was.
        if (!isValidPin(pin))
            return false;
        *typed = pin;
        return true;
    };
    const bool ok = co_await pinFlowUi().prompt(ctx, title, subtitle, std::move(check));
    if (!ok || !ctx)
        co_return std::nullopt;
    co_return QString(*typed);
}

QCoro::Task<bool> ensureParentalAccess(QObject *context, AppController *controller)
{
    QPointer<QObject> ctx = context;
    QPointer<AppController> ctl = controller;
    if (gone(ctx, ctl))
        co_return false;
    if (ctl->settings()->parental().hasPin()) {
        const bool ok = co_await promptParentalPin(ctx, ctl);
        co_return ok;
    }

    // First use: a PIN of the user's own, typed twice.
    TextParams params;
    params.append({QStringLiteral("pin"), BuildSettings::current().defaultPin});
    const QString hint = tr(ctx, QStringLiteral("default_pin"), params);
    const QString setTitle = tr(ctx, QStringLiteral("set_pin"));
    const std::optional<QString> first = co_await promptNewPin(ctx, setTitle, hint);
    if (!first || gone(ctx, ctl))
        co_return false;
    const QString confirmTitle = tr(ctx, QStringLiteral("confirm_pin"));
    const std::optional<QString> second = co_await promptNewPin(ctx, confirmTitle);
    if (!second || gone(ctx, ctl))
        co_return false;
    // Both entries were normalised by promptNewPin, so they are compared in the same form. On a
    // difference nothing is stored, and the user has to start again from the first entry.
    if (*second != *first) {
        pinFlowUi().showNotice(ctx, tr(ctx, QStringLiteral("pin_mismatch")));
        co_return false;
    }
    const QString pin = *first;
    const bool stored = co_await ctl->settings()->setParentalPin(pin);
    // On first use, setting the PIN is itself the access check, so a PIN that was not stored also
    // means no access.
    co_return stored && !gone(ctx, ctl);
}

QCoro::Task<void> openParentalSettings(QObject *context, AppController *controller)
{
    QPointer<QObject> ctx = context;
    QPointer<AppController> ctl = controller;
    const bool ok = co_await ensureParentalAccess(ctx, ctl);
    if (!ok || gone(ctx, ctl))
        co_return;
    co_await pinFlowUi().showParentalDialog(ctx, ctl);
}

QCoro::Task<void> changeParentalPin(QObject *context, AppController *controller)
{
    QPointer<QObject> ctx = context;
    QPointer<AppController> ctl = controller;
    if (gone(ctx, ctl))
        co_return;
    const QString subtitle = tr(ctx, QStringLiteral("change_pin"));
    // The current PIN is asked for before any new one, under a subtitle of its own instead of the
    // default text.
    const bool ok = co_await promptParentalPin(ctx, ctl, subtitle);
    if (!ok || gone(ctx, ctl))
        co_return;
    const QString setTitle = tr(ctx, QStringLiteral("set_pin"));
    const std::optional<QString> first = co_await promptNewPin(ctx, setTitle);
    if (!first || gone(ctx, ctl))
        co_return;
    const QString confirmTitle = tr(ctx, QStringLiteral("confirm_pin"));
    const std::optional<QString> second = co_await promptNewPin(ctx, confirmTitle);
    if (!second || gone(ctx, ctl))
        co_return;
    if (*second != *first) {
        pinFlowUi().showNotice(ctx, tr(ctx, QStringLiteral("pin_mismatch")));
        co_return;
    }
    const QString pin = *first;
    co_await ctl->settings()->setParentalPin(pin);
    if (!gone(ctx, ctl))
        pinFlowUi().showNotice(ctx, tr(ctx, QStringLiteral("pin_updated")));
}

// The item is taken by value: the copy in the coroutine frame stays valid while the prompt waits,
// even if the list it came from is replaced.
QCoro::Task<bool> confirmItemAccess(QObject *context, AppController *controller, StreamItem item)
{
    QPointer<QObject> ctx = context;
    QPointer<AppController> ctl = controller;
    if (gone(ctx, ctl))
        co_return false;
    // Radio stations are locked and unlocked as live channels.
    const QString section = item.type == u"radio" ? QStringLiteral("live") : item.type;
    if (!ctl->settings()->parental().isItemLocked(item.categoryId, section, item.id))
        co_return true;
    const QString subtitle = item.name;
    const bool ok = co_await promptParentalPin(ctx, ctl, subtitle);
    if (!ok || gone(ctx, ctl))
        co_return false;
    // Until the app exits (never stored): neither the category nor the item
    // asks again.
    ctl->settings()->unlockCategory(section, item.categoryId);
    ctl->settings()->unlockStream(item.id);
    co_return true;
}

QString expectedPlaylistPin(const std::optional<DevicePlaylist> &playlist, const QString &deviceKey)
{
    // The playlist's own PIN comes first. By the padding rule of the account PIN, 12 is expected
    // as 0012, so it can be entered on a pad that submits only full entries.
    if (playlist && !playlist->pin.isEmpty())
        return accountPinForm(playlist->pin);
    // The device key stands in for a missing PIN; one the pad cannot type
    // would keep the prompt shut for good, so the default PIN stands in
    // for it in turn.
    return canTypeAccountPin(deviceKey) ? accountPinForm(deviceKey) : BuildSettings::current().defaultPin;
}

QCoro::Task<bool> promptPlaylistPin(QObject *context, AppController *controller, std::optional<DevicePlaylist> playlist,
                                    PinMode mode)
{
    QPointer<QObject> ctx = context;
    QPointer<AppController> ctl = controller;
    if (gone(ctx, ctl))
        co_return false;
    const QString deviceKey = ctl->deviceStatus().deviceKey;
    // Worked out once, before the prompt: a device status that changes while the pad is open does
    // not move the PIN being compared.
    const QString expected = expectedPlaylistPin(playlist, deviceKey);
    // The same condition under which expectedPlaylistPin falls back to the default PIN. The two
    // must be changed together, or the log would no longer match the PIN asked for.
    if ((!playlist || playlist->pin.isEmpty()) && !canTypeAccountPin(deviceKey))
        AppLog::instance().warn(QStringLiteral("pin"), QStringLiteral("the device key cannot be typed on the PIN pad; "
                                                                      "the default PIN stands for it"));
    QString title;
    if (mode == PinMode::changePin)
        title = tr(ctx, QStringLiteral("change_pin"));
    else
        title = playlist ? playlist->title : tr(ctx, QStringLiteral("protected_playlist"));
    // The account PIN is compared as it is, character for character: the
    // backend hands it over in the clear.
    const QString subtitle = tr(ctx, QStringLiteral("enter_pin"));
    PinCheckFn check = [expected](const QString &entry) { return entry == expected; };
    const bool ok = co_await pinFlowUi().prompt(ctx, title, subtitle, std::move(check));
    co_return ok && !gone(ctx, ctl);
}
