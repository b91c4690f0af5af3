#pragma once

// Modal dialogs over the whole app and the closing value they hand back to
// the flow that opened them.

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include <QQuickItem>
class QQmlEngine;
class QJSEngine;

// One open dialog: finishes once with the closing value (none when dismissed).
class DialogHandle : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isFinished() const { return m_finished; }
    const std::optional<QVariant> &value() const { return m_value; }
    QString label;
    QPointer<QObject> popup;
    // Set by a flow that awaits the handle: that flow then deletes it after
    // it has resumed, so a wait that runs deferred deletions before the
    // queued resumption (a nested event loop) cannot drop the answer.
    bool awaited = false;

signals:
    void finished();

private:
    friend class DialogHost;
    bool m_finished = false;
    std::optional<QVariant> m_value;
};

// Where a dialog sits over the app: in the middle, or at the bottom centre
// (28 px above the bottom edge), as the player's choosers do so the picture
// stays in sight above them.
enum class DialogPlacement { centre, bottomCentre };

class DialogHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int openCount READ openCount NOTIFY openCountChanged)
    Q_PROPERTY(QString topLabel READ topLabel NOTIFY openCountChanged)

public:
    // Not default-constructible, so QML takes the one host of its engine from `create`.
    explicit DialogHost(QObject *parent);
    ~DialogHost() override;

    static DialogHost *create(QQmlEngine *qml, QJSEngine *js);
    static DialogHost *forEngine(QQmlEngine *engine);
    static DialogHost *of(const QObject *context);

    // The item the dialogs are laid over (the root of the app).
    Q_INVOKABLE void setRoot(QQuickItem *root);
    QQuickItem *root() const { return m_root; }

    // Opens `content` as a modal dialog: barrier #CC05080E, 200 ms fade,
    // closed by Escape or a click on the barrier without a value.
    // `label` names the dialog ("language", "pin", ...).
    DialogHandle *open(QQmlComponent *content, const QString &label, const QVariantMap &properties = {},
                       DialogPlacement placement = DialogPlacement::centre);
    // Nobody awaits the handle: one that could not open is let go at once.
    Q_INVOKABLE void openDialog(QQmlComponent *content, const QString &label)
    {
        if (DialogHandle *handle = open(content, label); handle->isFinished())
            delete handle;
    }

    // Closes the top dialog with no value / with `value`.
    Q_INVOKABLE void closeTop();
    Q_INVOKABLE void closeTopWith(const QVariant &value);

    // The focus while dialogs are open: the top dialog keeps the keys, so a
    // timer, a page or a restore that asks for the focus outside it gets
    // it only once the last dialog has closed. `item` then becomes the focus
    // of its own page (of its focus scopes) without taking the active focus,
    // and the page hands it on when it gets the focus back. True when the
    // item got the active focus at once.
    Q_INVOKABLE bool requestFocus(QQuickItem *item);
    static bool requestFocusFor(QQuickItem *item, Qt::FocusReason reason = Qt::OtherFocusReason);
    // Whether `item` is (inside) the top dialog.
    bool inTopDialog(const QQuickItem *item) const;

    int openCount() const { return int(m_open.size()); }
    QString topLabel() const { return m_open.isEmpty() ? QString() : m_open.last()->label; }

    // The diagnostics dialog is opened through this hook, so F12 works from
    // anywhere, also over an open dialog.
    using LogsDialogOpener = std::function<void(QObject *context)>;
    static void setLogsDialogOpener(LogsDialogOpener opener);
    Q_INVOKABLE void showLogsDialog(QObject *context);

    // Called by AppDialog.qml when its popup has closed.
    Q_INVOKABLE void popupClosed(QObject *popup, bool hasValue, const QVariant &value);

signals:
    void openCountChanged();

private:
    // Ends `handle` and lets it go unless a flow awaits it (deleted at once
    // when the host goes: no event loop may follow).
    void finish(DialogHandle *handle, bool hasValue, const QVariant &value, bool hostGoing);

    QPointer<QQuickItem> m_root;
    QList<QPointer<DialogHandle>> m_open;
    QQmlComponent *m_frame = nullptr;
};

// The entry points the flows use. `context` is any object of the QML tree.
// Resolves with the value the dialog closed with, or none when dismissed
// (also when no dialog could be opened).
QCoro::Task<std::optional<QVariant>> showAppDialog(QObject *context, QQmlComponent *content, QString label,
                                                   QVariantMap properties = {},
                                                   DialogPlacement placement = DialogPlacement::centre);
void closeDialog(QObject *context);
// The compiled dialog at `url` in the QML engine of `context`, made once per
// engine and kept for its life; null without an engine.
QQmlComponent *dialogComponent(QObject *context, const QUrl &url);
void showLogsDialog(QObject *context);
