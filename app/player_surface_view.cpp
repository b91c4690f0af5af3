/*
 * Tells one view whether it may draw the picture and in which rectangle. The setters and the
 * controller's own notification all lead to the one changed signal, on which bindings read active
 * and pictureRect again; both are computed on each read and never stored.
 */
#include "app/player_surface_view.h"

#include "app/app_controller.h"

NativePlayerViewState::NativePlayerViewState(QObject *parent) : QObject(parent) {}

void NativePlayerViewState::setController(AppController *controller)
{
    if (m_controller == controller)
        return;
    // Without this the former controller would go on triggering changed.
    disconnect(m_controllerConnection);
    m_controller = controller;
    if (controller)
        m_controllerConnection = connect(controller, &AppController::changed, this, &NativePlayerViewState::changed);
    emit changed();
}

QObject *NativePlayerViewState::controllerObject() const
{
    return m_controller;
}

// An object of another type casts to null and so clears the controller.
void NativePlayerViewState::setControllerObject(QObject *controller)
{
    setController(qobject_cast<AppController *>(controller));
}

void NativePlayerViewState::setSurface(int surface)
{
    if (m_surface != surface) {
        m_surface = surface;
        emit changed();
    }
}

void NativePlayerViewState::setReady(bool ready)
{
    if (m_ready != ready) {
        m_ready = ready;
        emit changed();
    }
}

void NativePlayerViewState::setFit(int fit)
{
    if (m_fit != fit) {
        m_fit = fit;
        emit changed();
    }
}

void NativePlayerViewState::setPlaceSize(const QSizeF &size)
{
    if (m_placeSize != size) {
        m_placeSize = size;
        emit changed();
    }
}

bool NativePlayerViewState::active() const
{
    return m_ready && m_controller && m_controller->playerSurface() == PlayerSurface(m_surface);
}

QRectF NativePlayerViewState::pictureRect() const
{
    if (!m_controller)
        return QRectF(QPointF(0, 0), m_placeSize);
    // Stays an invalid size when there is no engine.
    QSize video;
    if (EngineAdapter *engine = m_controller->engine())
        video = QSize(engine->videoWidth(), engine->videoHeight());
    std::optional<PictureFit> fit;
    // Checked before the cast: -1 or a number above cover leaves fit empty, and the aspect mode is
    // passed along for that case.
    if (m_fit >= 0 && m_fit <= int(PictureFit::cover))
        fit = PictureFit(m_fit);
    return videoPictureRect(m_placeSize, video, fit, m_controller->aspectMode());
}
