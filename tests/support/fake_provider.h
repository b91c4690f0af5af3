#pragma once

// The provider player API and the radio directory on a FakeBackend: the six
// catalogue actions, "get_vod_info" and "get_series_info", each checked for
// the account's user name and password and for the order of its query
// parameters ("username", "password", "action", then the action's own).
// Used by the tests and by the demo backend. Qt Network only.

#include "catalogue_generator.h"
#include "tests/support/fake_backend.h"

#include <QHash>
#include <QStringList>

class FakeProvider {
public:
    // Registers the routes on `server`: the player API at `apiPath` and the
    // radio directory at `radioPath` (none when empty).
    FakeProvider(FakeBackend &server, const QString &apiPath, const QString &radioPath = {});

    void setAccount(const QString &userName, const QString &password);
    // Serves this generated catalogue (and details made up for its ids).
    void setCatalogue(const CatalogueShape &shape);
    // Answers one action with a scripted reply instead (any status, late,
    // garbage ...). Wins over the catalogue.
    void setActionReply(const QString &action, const FakeReply &reply);
    void setActionHandler(const QString &action, FakeHandler handler);
    // Back to the catalogue's answer for that action.
    void clearActionReply(const QString &action) { m_handlers.remove(action); }
    void setRadioDirectory(const FakeReply &reply);

    // Every rule a request broke, in arrival order ("get_vod_streams: wrong
    // password", "get_vod_info: query keys username,action,..."). Empty when
    // the app spoke the API correctly.
    QStringList violations() const { return m_violations; }
    // The actions requested so far, in order.
    QStringList actions() const { return m_actions; }
    void clearLog();

    // The query parameter names each action takes after the three shared ones.
    static QStringList parameterNamesOf(const QString &action);

private:
    FakeReply answer(const FakeRequest &request);

    QString m_userName = QStringLiteral("demo");
    QString m_password = QStringLiteral("demo");
    CatalogueShape m_spec;
    GeneratedCatalogue m_catalogue;
    bool m_hasCatalogue = false;
    QHash<QString, FakeHandler> m_handlers;
    FakeReply m_radioReply = FakeReply::json("[]");
    QStringList m_violations;
    QStringList m_actions;
};
