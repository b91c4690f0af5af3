#pragma once

// The item-model base classes as anonymous types of the app's module. Qt 6.4
// as Debian ships it has no type information for them, so without this every
// list model of ours is an unknown type to the QML tooling (and to qmllint).
// Like enums_qml.h, it belongs to the module's own target.

#include <QAbstractItemModel>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

struct QAbstractItemModelForeign {
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};

struct QAbstractListModelForeign {
    Q_GADGET
    QML_FOREIGN(QAbstractListModel)
    QML_ANONYMOUS
};
