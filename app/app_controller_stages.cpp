// Entering and leaving the upload stage from inside the app.

#include "app/app_controller.h"

void AppController::showUploadScreen()
{
    m_returnRoute = m_gateRoute;
    m_gateRoute = GateRoute::upload;
    emit changed();
}

void AppController::leaveUploadScreen()
{
    m_gateRoute = m_returnRoute.value_or(GateRoute::home);
    m_returnRoute.reset();
    emit changed();
}
