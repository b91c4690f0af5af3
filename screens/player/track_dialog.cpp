#include "screens/player/track_dialog.h"

#include "components/dialog_host.h"
#include "screens/player/player_texts.h"

#include <QUrl>
#include <QVariantMap>

TrackDialogRows trackDialogRows(const std::optional<QString> &preselectedId, const QList<TrackInfo> &tracks,
                                bool includeOff, const QString &offLabel)
{
    TrackDialogRows out;
    if (includeOff) {
        TrackInfo off;
        off.id = QStringLiteral("off");
        off.title = offLabel;
        off.kind = TrackKind::subtitle;
        off.selected = !preselectedId || *preselectedId == QLatin1String("off");
        out.rows << off;
    }
    out.rows << tracks;

    std::optional<QString> selected = preselectedId;
    if (!selected && includeOff)
        selected = QStringLiteral("off");
    if (!selected) {
        for (const TrackInfo &t : tracks) {
            if (t.selected) {
                selected = t.id;
                break;
            }
        }
    }
    if (selected) {
        for (int i = 0; i < out.rows.size(); ++i) {
            if (out.rows.at(i).id == *selected) {
                out.selectedIndex = i;
                break;
            }
        }
    }
    return out;
}

namespace {

// The dialog's properties, built outside the coroutine: GCC 12 mishandles
// braced lists in coroutine bodies.
QVariantMap trackDialogProperties(const TrackDialogRows &rows, const QString &icon, const QString &title,
                                  bool includeOff, const QString &offLabel)
{
    QVariantList shown;
    for (int i = 0; i < rows.rows.size(); ++i) {
        const bool isOff = includeOff && i == 0;
        QVariantMap row;
        row.insert(QStringLiteral("label"), isOff ? offLabel : trackLabel(rows.rows.at(i)));
        row.insert(QStringLiteral("selected"), i == rows.selectedIndex);
        shown << row;
    }
    QVariantMap properties;
    properties.insert(QStringLiteral("icon"), icon);
    properties.insert(QStringLiteral("title"), title);
    properties.insert(QStringLiteral("rows"), shown);
    properties.insert(QStringLiteral("focusIndex"), std::max(rows.selectedIndex, 0));
    return properties;
}

std::optional<TrackInfo> chosenRow(const TrackDialogRows &rows, const std::optional<QVariant> &value)
{
    if (!value)
        return std::nullopt;
    bool ok = false;
    const int index = value->toInt(&ok);
    if (!ok || index < 0 || index >= rows.rows.size())
        return std::nullopt;
    return rows.rows.at(index);
}

} // namespace

QCoro::Task<std::optional<TrackInfo>> showTrackDialog(QObject *context, QString icon,
                                                      std::optional<QString> preselectedId, QString title,
                                                      QList<TrackInfo> tracks, bool includeOff, QString offLabel)
{
    const TrackDialogRows rows = trackDialogRows(preselectedId, tracks, includeOff, offLabel);
    QVariantMap properties = trackDialogProperties(rows, icon, title, includeOff, offLabel);
    const QUrl url(QStringLiteral("qrc:/Tarvelion/screens/player/TrackDialog.qml"));
    QQmlComponent *component = dialogComponent(context, url);
    QCoro::Task<std::optional<QVariant>> dialog = showAppDialog(context, component, title, properties);
    std::optional<QVariant> value = co_await std::move(dialog);
    std::optional<TrackInfo> chosen = chosenRow(rows, value);
    co_return chosen;
}
