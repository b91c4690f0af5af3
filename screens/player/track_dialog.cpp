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

QCoro::Task<std::optional<TrackInfo>> showTrackDialog(QObject *context, QString icon,
                                                      std::optional<QString> preselectedId, QString title,
                                                      QList<TrackInfo> tracks, bool includeOff, QString offLabel)
{
    const TrackDialogRows rows = trackDialogRows(preselectedId, tracks, includeOff, offLabel);
    QVariantList shown;
    for (int i = 0; i < rows.rows.size(); ++i) {
        const TrackInfo &t = rows.rows.at(i);
        const bool isOff = includeOff && i == 0;
        shown << QVariantMap{{QStringLiteral("label"), isOff ? offLabel : trackLabel(t)},
                             {QStringLiteral("selected"), i == rows.selectedIndex}};
    }
    QQmlComponent *component =
        dialogComponent(context, QUrl(QStringLiteral("qrc:/Tarvelion/screens/player/TrackDialog.qml")));
    QVariantMap properties{{QStringLiteral("icon"), icon},
                           {QStringLiteral("title"), title},
                           {QStringLiteral("rows"), shown},
                           {QStringLiteral("focusIndex"), std::max(rows.selectedIndex, 0)}};
    QCoro::Task<std::optional<QVariant>> dialog = showAppDialog(context, component, title, std::move(properties));
    const std::optional<QVariant> value = co_await std::move(dialog);
    if (!value)
        co_return std::nullopt;
    bool ok = false;
    const int index = value->toInt(&ok);
    if (!ok || index < 0 || index >= rows.rows.size())
        co_return std::nullopt;
    TrackInfo chosen = rows.rows.at(index);
    co_return chosen;
}
