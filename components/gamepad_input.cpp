#include "components/gamepad_input.h"

#include "core/app_log.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QKeyEvent>
#include <QWindow>

#include <algorithm>

#include <SDL.h>

int gamepadButtonKey(int sdlButton)
{
    switch (sdlButton) {
    case SDL_CONTROLLER_BUTTON_A: return Qt::Key_Select;
    case SDL_CONTROLLER_BUTTON_B: return Qt::Key_Escape;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return Qt::Key_Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Qt::Key_Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Qt::Key_Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Qt::Key_Right;
    default: return 0;
    }
}

int gamepadPollMs(int openControllers)
{
    return openControllers > 0 ? 16 : 1000;
}

GamepadInput::GamepadInput(QWindow *window, QObject *parent) : QObject(parent), m_window(window)
{
    m_poll.setInterval(gamepadPollMs(0));
    connect(&m_poll, &QTimer::timeout, this, &GamepadInput::poll);
}

namespace {
// Opens the game-controller subsystem; the error on failure, else empty.
QString openGameControllers()
{
    // SDL has no window of its own here: it must report buttons regardless.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // SDL would otherwise turn SIGINT and SIGTERM into a quit event of its
    // own, which nothing here reads: Ctrl+C and SIGTERM would no longer end
    // the app. The app handles both itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        const QString error = QString::fromUtf8(SDL_GetError());
        return error.isEmpty() ? QStringLiteral("unknown error") : error;
    }
    return QString();
}

void reportUnavailable(const QString &error)
{
    AppLog::instance().warn(QStringLiteral("framework"), QStringLiteral("gamepad input unavailable: ") + error);
}
} // namespace

GamepadInput::~GamepadInput()
{
    // An opening in the background may still be under way (or its answer
    // not yet heard here): it ends first, and what it opened is closed.
    if (m_opening.isValid()) {
        m_poll.stop();
        if (m_opening.result().isEmpty())
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        return;
    }
    if (m_running) {
        m_poll.stop();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
}

bool GamepadInput::start()
{
    if (m_running)
        return true;
    if (m_opening.isValid())
        return false;
    const QString error = openGameControllers();
    if (!error.isEmpty()) {
        reportUnavailable(error);
        return false;
    }
    beginPolling();
    return true;
}

void GamepadInput::startInBackground()
{
    if (m_running || m_opening.isValid())
        return;
    m_opening = QtConcurrent::run(openGameControllers);
    auto *watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QString error = m_opening.result();
        if (!error.isEmpty()) {
            reportUnavailable(error);
            return;
        }
        beginPolling();
    });
    watcher->setFuture(m_opening);
}

void GamepadInput::beginPolling()
{
    m_running = true;
    m_poll.start();
    emit running();
}

void GamepadInput::deliverButton(int sdlButton, bool pressed)
{
    const int key = gamepadButtonKey(sdlButton);
    if (!key || !m_window)
        return;
    QKeyEvent event(pressed ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window, &event);
}

void GamepadInput::poll()
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // The controller stays open until it is removed.
            if (SDL_GameControllerOpen(e.cdevice.which))
                ++m_openControllers;
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (SDL_GameController *c = SDL_GameControllerFromInstanceID(e.cdevice.which)) {
                SDL_GameControllerClose(c);
                m_openControllers = std::max(0, m_openControllers - 1);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            deliverButton(e.cbutton.button, true);
            break;
        case SDL_CONTROLLERBUTTONUP:
            deliverButton(e.cbutton.button, false);
            break;
        default:
            break;
        }
    }
    const int interval = gamepadPollMs(m_openControllers);
    if (interval != m_poll.interval())
        m_poll.setInterval(interval);
}
