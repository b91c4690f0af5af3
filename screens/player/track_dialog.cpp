/*
 * Turns a track list into a chooser dialog and the dialog's answer back into a track.
 * showTrackDialog builds the rows with trackDialogRows, copies their labels into a TrackRowsModel,
 * waits for the dialog and lets chosenRow read the answer as a row index. This relies on the model
 * and TrackDialogRows having the same order and length. The coroutine takes its strings and lists
 * by value, so they outlive the wait.
 */
#include "screens/player/track_dialog.h"

#include "components/dialog_host.h"
#include "screens/player/player_texts.h"

#include <QPointer>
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
    // With the Off row, the tracks' own selected flags are not consulted: a running subtitle is
    // marked only if its id is passed as preselectedId.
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
    // An id that matches no row leaves selectedIndex at -1, so no row is marked.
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
// braced lists in coroutine bodies. The rows' model lives with `context`
// and goes once the dialog has been answered.
QVariantMap trackDialogProperties(const TrackDialogRows &rows, TrackRowsModel *model, const QString &icon,
                                  const QString &title)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("icon"), icon);
    properties.insert(QStringLiteral("title"), title);
    properties.insert(QStringLiteral("rows"), QVariant::fromValue<QObject *>(model));
    // With nothing selected, -1 becomes 0: the first row gets the focus but no mark.
    properties.insert(QStringLiteral("focusIndex"), std::max(rows.selectedIndex, 0));
    return properties;
}

QList<TrackRowsModel::Row> shownRows(const TrackDialogRows &rows, bool includeOff, const QString &offLabel)
{
    QList<TrackRowsModel::Row> shown;
    for (int i = 0; i < rows.rows.size(); ++i) {
        // Off takes its text directly, because trackLabel would trim it and replace an empty one
        // with a fallback. The test on row 0 relies on trackDialogRows putting Off first.
        const bool isOff = includeOff && i == 0;
        shown.append({isOff ? offLabel : trackLabel(rows.rows.at(i)), i == rows.selectedIndex});
    }
    return shown;
}

// None covers a dismissed dialog as well as an answer that is no number or out of range. Choosing
// Off is different: it returns the pseudo entry with id "off", so callers can tell it from a
// dismissal.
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

int TrackRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TrackRowsModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, out-of-range and child indexes, so the at() below stays within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case LabelRole: return row.label;
    case SelectedRole: return row.selected;
    default: return {};
    }
}

QHash<int, QByteArray> TrackRowsModel::roleNames() const
{
    return {{LabelRole, "label"}, {SelectedRole, "selected"}};
}

QCoro::Task<std::optional<TrackInfo>> showTrackDialog(QObject *context, QString icon,
                                                      std::optional<QString> preselectedId, QString title,
                                                      QList<TrackInfo> tracks, bool includeOff, QString offLabel)
{
    const TrackDialogRows rows = trackDialogRows(preselectedId, tracks, includeOff, offLabel);
    // The model is a child of context and may be destroyed with it during the wait; QPointer then
    // turns null, which the check after the wait depends on.
    QPointer<TrackRowsModel> model = new TrackRowsModel(shownRows(rows, includeOff, offLabel), context);
    QVariantMap properties = trackDialogProperties(rows, model, icon, title);
    const QUrl url(QStringLiteral("qrc:/Tarvelion/screens/player/TrackDialog.qml"));
    QQmlComponent *component = dialogComponent(context, url);
    QCoro::Task<std::optional<QVariant>> dialog =
        showAppDialog(context, component, title, properties, DialogPlacement::bottomCentre);
    std::optional<QVariant> value = co_await std::move(dialog);
    // Without this, each opening would leave a model behind until context goes. deleteLater keeps
    // it alive until control is back in the event loop, in case the view still reads it.
    if (model)
        model->deleteLater();
    std::optional<TrackInfo> chosen = chosenRow(rows, value);
    co_return chosen;
}
