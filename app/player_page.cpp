/*
 * Lends the picture to a pushed player page and gives it back when the page is popped. Context and
 * controller are held as QPointers because either may go while the coroutine waits. An exception
 * is stored and thrown again only at the end, since co_await is not allowed inside a catch block
 * and switching back needs one.
 */
#include "app/player_page.h"

#include "app/app_controller.h"

#include <exception>

QCoro::Task<bool> showPlayerPage(QObject *context, QPointer<AppController> controller, QUrl page,
                                 PageAction::Fn start)
{
    QPointer<QObject> self(context);
    if (!controller)
        co_return false;
    // Has to be read before the switch below, which replaces it.
    PlayerSurface remembered = controller->playerSurface();
    if (remembered == PlayerSurface::none)
        remembered = PlayerSurface::browse;

    std::exception_ptr failure;
    bool shown = false;
    try {
        QCoro::Task<void> switched = controller->switchPlayerSurface(PlayerSurface::player);
        co_await std::move(switched);
        if (!self)
            co_return false;
        auto *startAction = new PageAction(std::move(start), self);
        const QVariantMap properties{{QStringLiteral("controller"), QVariant::fromValue(controller.data())},
                                     {QStringLiteral("embedded"), false},
                                     {QStringLiteral("startAction"), QVariant::fromValue(startAction)}};
        QCoro::Task<bool> pushed = pushPage(self, page, properties);
        shown = co_await std::move(pushed);
        // The action is a child of the context and is deleted with it, so it is released here only
        // while the context lives.
        if (self)
            startAction->deleteLater();
    } catch (...) {
        failure = std::current_exception();
    }
    // The surface goes back also when the page failed or threw.
    if (self && controller) {
        QCoro::Task<void> back = controller->switchPlayerSurface(remembered);
        co_await std::move(back);
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return shown;
}
