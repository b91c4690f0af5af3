/*
 * Works out the tile sizes of a four-column poster grid and scrolls its view to the row of the
 * selected item. The free functions hold the arithmetic and keep no state; scrollToSelected()
 * feeds them the width, the paddings and the view's extents. A changed id or row count passes
 * through configurationChanged(), which compares it with the configuration last scheduled and asks
 * scheduleAfterNextFrame() for one jump. Nothing is scheduled before componentComplete(), so
 * setting the initial properties one by one causes no jumps.
 */
#include "components/poster_grid_state.h"

#include <QAbstractItemModel>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

QString posterTitleText(const QString &name, const QString &year)
{
    // The year is looked for as plain text anywhere in the name: "Dune 2021" with "2021" stays as
    // it is, while "Dune" becomes "Dune - 2021".
    if (year.isEmpty() || name.contains(year))
        return name;
    return name + QStringLiteral(" - ") + year;
}

double tileProgressValue(double value)
{
    // std::clamp would hand NaN back unchanged, as comparisons with it are false. Positive
    // infinity shows a full bar; NaN and negative infinity show none.
    if (!std::isfinite(value))
        return value > 0 ? 1.0 : 0.0;
    return std::clamp(value, 0.0, 1.0);
}

double posterTileWidth(double innerWidth)
{
    // Four tiles have three gaps between them: an inner width of 1030 gives (1030 - 30) / 4 = 250.
    // Widths below 30 would turn negative and are held at 0.
    return std::max(0.0, (innerWidth - (kPosterColumns - 1) * kPosterGap) / kPosterColumns);
}

double posterRowStride(double width, double sidePadding)
{
    // A 2:3 tile is 1.5 times as high as it is wide.
    return posterTileWidth(width - sidePadding) * 1.5 + kPosterGap;
}

double posterScrollTarget(int index, double width, double sidePadding, double maxExtent)
{
    // Integer division finds the row: index 9 is in row 2. With tiles 250 wide the stride is 385,
    // so that row starts at 770.
    const int row = index / kPosterColumns;
    // Content shorter than the view gives a negative maxExtent; the inner max keeps the bounds in
    // order, which std::clamp requires.
    return std::clamp(row * posterRowStride(width, sidePadding), 0.0, std::max(0.0, maxExtent));
}

QString PosterLayout::artworkUrl(const QString &poster, const QString &icon) const
{
    // The prefix test also accepts https addresses, and it is case sensitive.
    if (poster.startsWith(QLatin1String("http")))
        return poster;
    if (icon.startsWith(QLatin1String("http")))
        return icon;
    return {};
}

PosterGridState::PosterGridState(QObject *parent) : QObject(parent) {}

void PosterGridState::setView(QQuickItem *view)
{
    if (m_view == view)
        return;
    m_view = view;
    emit viewChanged();
}

void PosterGridState::setModel(QAbstractItemModel *model)
{
    if (m_model == model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    // Both lookups describe the previous model and must not survive into the new one, which may
    // lack the role or the method.
    m_idRole = -1;
    m_modelFindsIds = false;
    if (m_model) {
        m_modelFindsIds = m_model->metaObject()->indexOfMethod("rowOfId(QString)") >= 0;
        const auto roles = m_model->roleNames();
        for (auto it = roles.begin(); it != roles.end(); ++it) {
            if (it.value() == "id")
                m_idRole = it.key();
        }
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(m_model, signal, this, &PosterGridState::updateCount);
        connect(m_model, &QAbstractItemModel::modelReset, this, &PosterGridState::updateCount);
        connect(m_model, &QAbstractItemModel::layoutChanged, this, &PosterGridState::updateCount);
    }
    emit modelChanged();
    updateCount();
}

void PosterGridState::setSelectedId(const QString &id)
{
    if (m_selectedId == id)
        return;
    m_selectedId = id;
    emit selectedIdChanged();
    configurationChanged();
}

void PosterGridState::setGridWidth(double w)
{
    if (m_gridWidth == w)
        return;
    m_gridWidth = w;
    emit gridWidthChanged();
}

void PosterGridState::setLeftPadding(double p)
{
    if (m_leftPadding == p)
        return;
    m_leftPadding = p;
    emit paddingChanged();
}

void PosterGridState::setRightPadding(double p)
{
    if (m_rightPadding == p)
        return;
    m_rightPadding = p;
    emit paddingChanged();
}

void PosterGridState::updateCount()
{
    const int n = m_model ? m_model->rowCount() : 0;
    if (n == m_count)
        return;
    m_count = n;
    emit countChanged();
    configurationChanged();
}

void PosterGridState::componentComplete()
{
    // Opens the gate in configurationChanged(). The present id and count are recorded as handled,
    // because their jump is scheduled right here.
    m_built = true;
    m_lastId = m_selectedId;
    m_lastCount = m_count;
    scheduleAfterNextFrame();
}

void PosterGridState::configurationChanged()
{
    if (!m_built || (m_selectedId == m_lastId && m_count == m_lastCount))
        return;
    m_lastId = m_selectedId;
    m_lastCount = m_count;
    scheduleAfterNextFrame();
}

void PosterGridState::scheduleAfterNextFrame()
{
    // One pending jump serves any changes made meanwhile, since scrollToSelected() reads the id,
    // width and margins when it runs.
    if (m_scheduled || !m_view)
        return;
    QQuickWindow *window = m_view->window();
    if (!window) {
        // Not shown yet: wait for the window, then for its frame.
        m_scheduled = true;
        connect(m_view, &QQuickItem::windowChanged, this, [this](QQuickWindow *w) {
            if (!w)
                return;
            disconnect(m_view, &QQuickItem::windowChanged, this, nullptr);
            // Must be cleared before the call below, which would otherwise return at its first
            // test.
            m_scheduled = false;
            scheduleAfterNextFrame();
        });
        return;
    }
    m_scheduled = true;
    // Once the next frame has been built and handed to the renderer (the
    // signal may come from the render thread: the jump runs on ours).
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(window, &QQuickWindow::afterSynchronizing, this, [this, connection] {
        // The connection exists only after the lambda has been made, so the two share it through a
        // pointer. Frames synchronized after this no longer queue the jump.
        disconnect(*connection);
        // Cleared before the jump, so that a change made during it or by a scrollChecked() handler
        // can schedule the next one.
        m_scheduled = false;
        scrollToSelected();
        emit scrollChecked();
    }, Qt::QueuedConnection);
    // An idle window may draw no frame by itself, and the signal above would then not come.
    window->update();
}

int PosterGridState::rowOfId(const QString &id) const
{
    if (!m_model || id.isEmpty())
        return -1;
    if (m_modelFindsIds) {
        // The return value needs a direct call; the row stays -1 if the call fails.
        int row = -1;
        QMetaObject::invokeMethod(m_model.data(), "rowOfId", Qt::DirectConnection, Q_RETURN_ARG(int, row),
                                  Q_ARG(QString, id));
        return row;
    }
    if (m_idRole < 0)
        return -1;
    const int n = m_model->rowCount();
    for (int row = 0; row < n; ++row) {
        if (m_model->data(m_model->index(row, 0), m_idRole).toString() == id)
            return row;
    }
    return -1;
}

bool PosterGridState::scrollToSelected()
{
    if (!m_view || !m_view->window() || m_selectedId.isEmpty())
        return false;
    const int row = rowOfId(m_selectedId);
    if (row < 0)
        return false;
    const double width = m_gridWidth;
    if (width <= 0)
        return false;
    const double topMargin = m_view->property("topMargin").toDouble();
    const double bottomMargin = m_view->property("bottomMargin").toDouble();
    // The longest scroll distance: content 2000 high with margins of 20 and 30 in a view 600 high
    // can travel 1450.
    const double maxExtent = m_view->property("contentHeight").toDouble() + topMargin + bottomMargin - m_view->height();
    const double target = posterScrollTarget(row, width, m_leftPadding + m_rightPadding, maxExtent);
    // At rest at the top, contentY is originY - topMargin, not 0. With originY 0, a top margin of
    // 20 and a target of 770, it becomes 750.
    m_view->setProperty("contentY", m_view->property("originY").toDouble() - topMargin + target);
    return true;
}
