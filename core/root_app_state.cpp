/*
 * Creates the app controller, hands it to the QML root view and ends it in order.
 */
#include "core/root_app_state.h"

#include "core/app_controller.h"

#include <QQmlEngine>
#include <QQuickView>

RootAppState::RootAppState(QObject *parent) : QObject(parent)
{
    m_controller = new AppController(AppControllerDeps::production(), this);
}

RootAppState::~RootAppState()
{
    // Must run here: QObject deletes its children only after this body, so the controller is still
    // alive.
    m_controller->dispose();
}

void RootAppState::attach(QQuickView *view)
{
    view->engine()->addImportPath(QStringLiteral("qrc:/"));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    // Set before the source, because loading creates the root object with these properties.
    view->setInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(m_controller)}});
    view->setSource(QUrl(QStringLiteral("qrc:/Tarvelion/core/RootApp.qml")));
}

void RootAppState::start()
{
    m_controller->reload();
}
