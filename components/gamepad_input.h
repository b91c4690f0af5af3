#pragma once

// Gamepads through SDL2's game-controller API, turned into the key events
// the rest of the UI already understands: A activates (Select), B goes back
// (Escape), the D-pad moves the focus (arrow keys).

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWindow;

// The key for a game-controller button (SDL_GameControllerButton), or 0.
int gamepadButtonKey(int sdlButton);

// How often the controllers are polled: often enough for key-like latency
// while one is open; without one only to notice a controller plugged in,
// so an app at rest is not woken 60 times a second for nothing.
int gamepadPollMs(int openControllers);

class GamepadInput : public QObject {
    Q_OBJECT
public:
    explicit GamepadInput(QWindow *window, QObject *parent = nullptr);
    ~GamepadInput() override;

    // Opens the game-controller subsystem and starts polling; false (with a
    // diagnostic line) when SDL cannot start it. The app works without it.
    bool start();
    // As start, but SDL opens the subsystem on a worker thread (it may ask
    // the desktop's session bus, or start one, first); the polling starts
    // here once it is open, and `running` is emitted then.
    void startInBackground();
    bool isRunning() const { return m_running; }
    // The current polling interval (gamepadPollMs of the open controllers).
    int pollMs() const { return m_poll.interval(); }

    // Delivers the key of `sdlButton` to the window as a press or release.
    void deliverButton(int sdlButton, bool pressed);

signals:
    void running();

private:
    void poll();
    void beginPolling();

    QPointer<QWindow> m_window;
    QTimer m_poll;
    int m_openControllers = 0;
    bool m_running = false;
    // The background opening while it runs: an empty error when it opened.
    QFuture<QString> m_opening;
};
