#pragma once

#include "playback/native_player_view.h"
#include "core/playback_types.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

class AppController;

// What one place's view shows: whether it may draw the picture (ready and
// its place is the active one) and where the picture goes. Rebuilds on every
// controller notification, so it follows hand-overs and the aspect mode.
class NativePlayerViewState : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("app/app_controller.h")
    QML_ELEMENT
    Q_PROPERTY(AppController *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(int surface READ surface WRITE setSurface NOTIFY changed)
    Q_PROPERTY(bool ready READ ready WRITE setReady NOTIFY changed)
    // -1: by the aspect mode; otherwise a PictureFit.
    Q_PROPERTY(int fit READ fit WRITE setFit NOTIFY changed)
    Q_PROPERTY(QSizeF placeSize READ placeSize WRITE setPlaceSize NOTIFY changed)
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(QRectF pictureRect READ pictureRect NOTIFY changed)
public:
    explicit NativePlayerViewState(QObject *parent = nullptr);

    AppController *controller() const { return m_controller; }
    void setController(AppController *controller);
    QObject *controllerObject() const;
    void setControllerObject(QObject *controller);
    int surface() const { return m_surface; }
    void setSurface(int surface);
    bool ready() const { return m_ready; }
    void setReady(bool ready);
    int fit() const { return m_fit; }
    void setFit(int fit);
    QSizeF placeSize() const { return m_placeSize; }
    void setPlaceSize(const QSizeF &size);

    bool active() const;
    QRectF pictureRect() const;

signals:
    void changed();

private:
    QPointer<AppController> m_controller;
    QMetaObject::Connection m_controllerConnection;
    int m_surface = int(PlayerSurface::none);
    bool m_ready = true;
    int m_fit = -1;
    QSizeF m_placeSize;
};
