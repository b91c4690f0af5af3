#pragma once

// The appearance the backend can push: palette, accent, background and home
// layout, read from the remote theme document.

#include "core/json.h"

#include <QString>

struct RemoteThemeConfig {
    QString activeTheme = QStringLiteral("royal_navy");
    QString accentColor = QStringLiteral("#FFC107");
    QString bgType = QStringLiteral("preset");
    QString bgImageUrl;
    QString layoutMode = QStringLiteral("floating_minimal");

    // Reads the members from "theme" when that is an object, else from the
    // document itself. Absent or null members take the defaults above; other
    // present values are taken in their text form (an empty text stays empty).
    static RemoteThemeConfig fromJson(JsonView document);

    // The fields as received, joined by "|": the identity of a document.
    QString fingerprint() const;
    // Background type "image" with a non-blank image address.
    bool hasImage() const;

    bool operator==(const RemoteThemeConfig &) const = default;
};
