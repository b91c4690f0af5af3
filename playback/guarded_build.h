#pragma once

// A view's guarded build: builds the QML file `source` with `properties` as
// its initial properties and fills itself with the result. When the file
// cannot be compiled or the view cannot be made, the failure goes to the
// crash log under `tag` and nothing is shown, so whatever lies under the
// build (the view's own fallback) stays visible and the app goes on.

#include <QQuickItem>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class GuardedBuild : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString tag READ tag WRITE setTag NOTIFY tagChanged)
    Q_PROPERTY(QVariantMap properties READ properties WRITE setProperties NOTIFY propertiesChanged)
    Q_PROPERTY(QQuickItem *item READ item NOTIFY builtChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY builtChanged)
public:
    explicit GuardedBuild(QQuickItem *parent = nullptr);
    ~GuardedBuild() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    QString tag() const { return m_tag; }
    void setTag(const QString &tag);
    QVariantMap properties() const { return m_properties; }
    void setProperties(const QVariantMap &properties);
    QQuickItem *item() const { return m_item; }
    bool failed() const { return m_failed; }

signals:
    void sourceChanged();
    void tagChanged();
    void propertiesChanged();
    void builtChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void build();
    void fail(const QString &error);

    QUrl m_source;
    QString m_tag;
    QVariantMap m_properties;
    QPointer<QQuickItem> m_item;
    bool m_failed = false;
};
