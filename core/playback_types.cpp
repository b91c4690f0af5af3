/*
 * Turns stored names and engine state into the playback enums and yes/no answers that the app acts
 * on. The functions keep no state beyond constant lookup tables, so they may be called in any
 * order. Both engine-name functions go through one alias test and so cannot disagree. The status
 * checks depend on the order of their tests, an earlier one overriding the later ones.
 */
#include "core/playback_types.h"

#include <QStringList>

namespace {
bool isVlcAlias(const QString &name)
{
    static const QStringList aliases = {
        QStringLiteral("vlc"), QStringLiteral("libvlc"), QStringLiteral("libmpv"),
        QStringLiteral("mpv"), QStringLiteral("player 1"),
    };
    return aliases.contains(name.trimmed().toLower());
}
} // namespace

PlayerEngine parsePlayerEngine(const QString &name)
{
    return isVlcAlias(name) ? PlayerEngine::vlc : PlayerEngine::exoPlayer;
}

QString normalizeEngineName(const QString &name)
{
    return isVlcAlias(name) ? QStringLiteral("vlc") : QStringLiteral("exo");
}

AspectMode aspectModeFromName(const QString &name)
{
    // The match is exact, unlike that of engine names: "Fill" or " fill" gives fit.
    if (name == QLatin1String("fill"))
        return AspectMode::fill;
    if (name == QLatin1String("cover"))
        return AspectMode::widescreen;
    if (name == QLatin1String("r43"))
        return AspectMode::fourThree;
    return AspectMode::fit;
}

bool isPlayerBusy(PlayerStatus status, bool opening, bool buffering)
{
    if (status == PlayerStatus::error)
        return false;
    // An open in progress is busy even while the status still reads playing.
    if (opening)
        return true;
    // Playing outranks the buffering flag, so status playing with `buffering` true is not busy.
    if (status == PlayerStatus::playing)
        return false;
    if (buffering)
        return true;
    return status == PlayerStatus::connecting || status == PlayerStatus::reconnecting
        || status == PlayerStatus::buffering;
}

bool isDuplicateOpen(const std::optional<QString> &current, const QString &url,
                     const std::optional<QString> &opening, PlayerStatus status)
{
    if (url.isEmpty())
        return false;
    // A pending open of the same address is a repeat whatever the status.
    if (opening && url == *opening)
        return true;
    if (!current || url != *current)
        return false;
    // In any other status, such as error or idle, the same address may be opened again.
    return status == PlayerStatus::playing || status == PlayerStatus::buffering;
}

bool isPlatformChannelError(const QString &text)
{
    const QString lower = text.toLower();
    if (lower.trimmed().isEmpty())
        return false;
    // Markers must be lower-case, as they are sought in the lowered text.
    static const QStringList markers = {
        QStringLiteral("channel-error"), QStringLiteral("unable to establish connection on channel"),
        QStringLiteral("vlcplayerapi"), QStringLiteral("vlc playerapi"), QStringLiteral("not attached"),
        QStringLiteral("missingpluginexception"), QStringLiteral("platform view"),
    };
    for (const QString &m : markers) {
        if (lower.contains(m))
            return true;
    }
    return false;
}

QString playerStatusText(PlayerStatus status)
{
    // Indexed by the enum's value, so the order must follow PlayerStatus and a new member needs
    // its name here.
    static const char *names[] = {"idle", "connecting", "playing", "buffering", "reconnecting", "error"};
    return QStringLiteral("PlayerStatus.") + QLatin1String(names[int(status)]);
}
