/*
 * Maps each artwork role to its name and largest size, and turns names back into roles. The name
 * functions share one table, and artScaledSize fits a source into the box that artRoleSize gives.
 */
#include "components/art_role.h"

#include <array>

namespace {
// The order must follow the enumerators of ArtRole: both lookups cast between role and index.
constexpr std::array<const char *, 5> kNames{"logo", "poster", "radio", "backdrop", "hero"};
} // namespace

QString artRoleName(ArtRole role)
{
    return QString::fromLatin1(kNames[size_t(role)]);
}

QString artRoleText(ArtRole role)
{
    return QStringLiteral("ArtRole.") + artRoleName(role);
}

std::optional<ArtRole> artRoleFromName(QStringView name)
{
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (name == QLatin1String(kNames[i]))
            return ArtRole(i);
    }
    return std::nullopt;
}

QSize artRoleSize(ArtRole role)
{
    switch (role) {
    case ArtRole::logo:
        return {128, 128};
    case ArtRole::poster:
        return {240, 360};
    case ArtRole::radio:
        return {256, 256};
    case ArtRole::backdrop:
        return {854, 480};
    case ArtRole::hero:
        return {440, 660};
    }
    return {128, 128};
}

QSize artScaledSize(QSize source, ArtRole role)
{
    const QSize box = artRoleSize(role);
    if (source.isEmpty())
        return {};
    if (source.width() <= box.width() && source.height() <= box.height())
        return source;
    // A 1000 x 3000 poster becomes 120 x 360; 10 x 5000 comes out 0 x 360 in whole pixels.
    QSize scaled = source.scaled(box, Qt::KeepAspectRatio);
    // A very thin image must still keep at least one pixel either way.
    return scaled.expandedTo(QSize(1, 1));
}
