/*
 * The constructor does all the work in order: it sets up rendering and fonts, publishes the
 * objects, creates the snippet and shows it. When creation fails, root stays null and error says
 * why, so a test must check root before it calls item(). The objects are not owned and have to
 * outlive the QuickView.
 */
#pragma once

// A QML snippet in a real (offscreen, software-rendered) window, with
// objects handed to it as context properties.

#include "app/root_app_state.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <utility>

class QuickView {
public:
    explicit QuickView(const QByteArray &qml, QSize size = {640, 360},
                       std::initializer_list<std::pair<const char *, QObject *>> objects = {})
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        installAppFonts();
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        // Set before the snippet is created, so its bindings find these names when they are first
        // evaluated.
        for (const auto &[name, object] : objects)
            view.rootContext()->setContextProperty(QString::fromLatin1(name), object);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(size);
        view.setColor(Qt::black);
        QQmlComponent c(view.engine());
        c.setData(qml, QUrl(QStringLiteral("qrc:/test/View.qml")));
        root = qobject_cast<QQuickItem *>(c.create(view.rootContext()));
        if (!root) {
            error = c.errorString();
            return;
        }
        view.setContent(QUrl(), nullptr, root);
        view.show();
        ok = QTest::qWaitForWindowExposed(&view);
    }

    // Searches the whole tree by objectName and gives null when nothing matches.
    QQuickItem *item(const char *name) const { return root->findChild<QQuickItem *>(QString::fromLatin1(name)); }
    QImage grab() { return view.grabWindow(); }

    QQuickView view;
    QQuickItem *root = nullptr;
    QString error;
    bool ok = false;
};
