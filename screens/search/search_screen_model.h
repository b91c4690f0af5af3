#pragma once

// The search screen's side: the results pane's state over the controller's
// catalogue, the delayed focus of the field, and what a result does (a live
// channel plays in the full player page, a movie or series opens its details
// page), each behind the parental gate.

#include "app/player_page.h"
#include "core/models.h"
#include "screens/search/search_results_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class AppController;
class QQuickItem;
Q_MOC_INCLUDE("app/app_controller.h")
Q_MOC_INCLUDE(<QQuickItem>)

class SearchScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(SearchResultsState *results READ results NOTIFY controllerChanged)
    // The pages a result opens (the details page, the player page).
    Q_PROPERTY(QUrl playerPage MEMBER m_playerPage)
    Q_PROPERTY(QUrl detailsPage MEMBER m_detailsPage)

public:
    explicit SearchScreenModel(QObject *parent = nullptr);
    ~SearchScreenModel() override;

    AppController *controller() const { return m_controller; }
    void setController(AppController *controller);
    SearchResultsState *results() const { return m_results.get(); }

    // Builds the search index after the next frame of `pane`'s window (at
    // once without a window), then tells paneShown. Runs once.
    Q_INVOKABLE void buildIndexAfterFrame(QQuickItem *pane);
    // After the next frame of `item`'s window, waits 160 ms on the
    // controller's clock, then asks for the field's focus (focusFieldRequested).
    // Only the first call schedules.
    Q_INVOKABLE void focusFieldLater(QQuickItem *item);

    // The rows of the results' hit models: activation, and the long press
    // that locks or unlocks the item.
    Q_INVOKABLE void playLiveResult(int row);
    Q_INVOKABLE void openResult(int scope, int row);
    Q_INVOKABLE void toggleResultLock(int scope, int row);

    // Parental gate, then the player page with the item playing and the
    // whole live list to zap through; the video surface goes back to the one
    // before (browse when it was none) once the page is popped, also when it
    // could not be pushed.
    QCoro::Task<void> playSearchResult(StreamItem item);
    // Parental gate, then the details page; awaited until it is popped.
    QCoro::Task<void> openSearchDetails(StreamItem item);

signals:
    void controllerChanged();
    void focusFieldRequested();
    void paneShown();

private:
    void afterNextFrame(QQuickItem *item, std::function<void()> then);
    std::optional<StreamItem> resultAt(int scope, int row) const;

    QPointer<AppController> m_controller;
    std::unique_ptr<SearchResultsState> m_results;
    std::unique_ptr<Timer> m_focusTimer;
    bool m_indexStarted = false;
    bool m_focusScheduled = false;
    QUrl m_playerPage = kPlayerScreenPage;
    QUrl m_detailsPage{QStringLiteral("qrc:/Tarvelion/screens/details/DetailsScreen.qml")};
};
