#pragma once

// QML's view of the shared enums of core/enums.h, as the type `Enums` of the
// app's module. The build lifts the layers' QML classes into the module as
// foreign types, but that step knows classes only; a namespace is lifted
// here, in a header that belongs to the module's own target.

#include "core/enums.h"

#include <QtQml/qqmlregistration.h>

namespace EnumsForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(Enums)
QML_NAMED_ELEMENT(Enums)
} // namespace EnumsForeign
