#pragma once

// What an artwork is used for. The role fixes the largest size the image is
// kept at, on disk and decoded: provider posters of several thousand pixels
// must never reach the decoder at full size.

#include <QObject>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

enum class ArtRole { logo, poster, radio, backdrop, hero };

// The same roles for QML, where enumeration members must begin with a
// capital: ArtRole.Poster.
class ArtRoles : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ArtRole)
    QML_UNCREATABLE("ArtRole is an enumeration")
public:
    enum Role {
        Logo = int(ArtRole::logo),
        Poster = int(ArtRole::poster),
        Radio = int(ArtRole::radio),
        Backdrop = int(ArtRole::backdrop),
        Hero = int(ArtRole::hero),
    };
    Q_ENUM(Role)
};

QString artRoleText(ArtRole role); // "ArtRole.logo", ...
// The member name alone ("poster"), as the image addresses carry it.
QString artRoleName(ArtRole role);
// The role with that member name, or none.
std::optional<ArtRole> artRoleFromName(QStringView name);
// Width x height in pixels.
QSize artRoleSize(ArtRole role);
// The size an image of `source` size is kept at for `role`: scaled down to fit
// inside the role's box with its own aspect ratio, never scaled up. An empty
// source size answers an empty size.
QSize artScaledSize(QSize source, ArtRole role);
