#pragma once

// Short text notices at the bottom of the page: one at a time, each for its
// own duration, newer ones queued behind the one showing.

#include "components/one_shot_timer.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

class ToastHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool showing READ showing NOTIFY changed)

public:
    static constexpr int defaultMs = 2000;
    // The PIN flows' results stay longer.
    static constexpr int pinResultMs = 4000;

    // Not default-constructible, so QML takes the one host of its engine from `create`.
    explicit ToastHost(QObject *parent);

    static ToastHost *create(QQmlEngine *qml, QJSEngine *js);
    static ToastHost *forEngine(QQmlEngine *engine);
    static ToastHost *of(const QObject *context);

    // Shows the (already localised) message. A message equal to one already
    // showing or waiting is not queued again: holding a key that repeats an
    // action must not line up dozens of identical notices.
    Q_INVOKABLE void show(const QString &message, int durationMs = defaultMs);

    QString message() const { return m_current; }
    bool showing() const { return m_showing; }
    QStringList pending() const;

signals:
    void changed();

private:
    void showNext();

    struct Entry {
        QString message;
        int durationMs;
    };
    QList<Entry> m_queue;
    QString m_current;
    bool m_showing = false;
    std::unique_ptr<OneShotTimer> m_timer;
};

void showToast(QObject *context, const QString &message, int durationMs = ToastHost::defaultMs);
