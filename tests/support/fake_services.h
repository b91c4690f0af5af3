/*
 * Gives tests control over when and how asynchronous service calls finish. The calls count
 * themselves on entry, then answer or throw according to public fields that the test sets.
 * `registerDevice` can also wait on a `Gate`, which the test opens or fails to let the call go on.
 */
#pragma once

// Scripted stand-ins for the services the app controller calls. Each call
// answers, fails or hangs as the test scripts it; a hung call is released by
// the test (or fails when the fake is destroyed, so no coroutine is left
// suspended at the end of a test).

#include "app/app_controller.h"
#include "app/app_services.h"
#include "services/http_client.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QObject>
#include <QPointer>

#include <optional>
#include <stdexcept>

// Opening is lasting: neither `open` nor `fail` is undone by another method, so a later `wait`
// does not suspend, and after `fail` it throws at once.
class Gate : public QObject {
    Q_OBJECT
public:
    bool isOpen = false;
    bool failed = false;
    void open()
    {
        isOpen = true;
        emit opened();
    }
    void fail()
    {
        // Set before the signal, because a resumed `wait` reads it to choose between returning and
        // throwing.
        failed = true;
        isOpen = true;
        emit opened();
    }
    QCoro::Task<void> wait()
    {
        // A waiter may resume after the gate is gone. The weak pointer is tested before `failed`,
        // so a destroyed gate leads to the same exception as a failed one and is not read.
        QPointer<Gate> self = this;
        if (!isOpen)
            co_await qCoro(this, &Gate::opened);
        if (!self || self->failed)
            throw std::runtime_error("abandoned");
    }
    ~Gate() override
    {
        // A gate that was already opened has released its waiters, so only a closed one has to
        // fail them.
        if (!isOpen) {
            failed = true;
            emit opened();
        }
    }
signals:
    void opened();
};

enum class Mode { answer, fail, hang };

class ScriptedDeviceId : public DeviceIdSource {
public:
    QString id = QStringLiteral("AA:BB:CC:DD:EE:01");
    int calls = 0;
    QCoro::Task<QString> resolveDeviceId() override
    {
        ++calls;
        co_return QString(id); // a copy: QCoro moves out of a returned lvalue
    }
};

class ScriptedBackend : public DeviceBackend {
public:
    Mode mode = Mode::answer;
    QByteArray reply = R"({"route":"home","playlists":[{"id":"p1"}]})";
    Gate *gate = nullptr; // set for Mode::hang
    QList<QList<DevicePlaylist>> fetchAnswers;
    int registerCalls = 0;
    int fetchCalls = 0;
    QString lastPlaylistId;

    QCoro::Task<JsonDoc> registerDevice(QString, QString playlistId) override
    {
        ++registerCalls;
        lastPlaylistId = playlistId;
        // Mode and reply are copied before any wait, so changing them while a call hangs affects
        // only later calls. `gate` must point to a gate before a call in hang mode, since it is
        // used without a null check.
        const Mode m = mode;
        const QByteArray body = reply;
        if (m == Mode::hang)
            co_await gate->wait();
        if (m == Mode::fail)
            throw std::runtime_error("backend unreachable");
        co_return JsonDoc::parse(body);
    }
    DeviceStatus parseDeviceStatus(const QString &deviceId, JsonView reply, const QString &) override
    {
        DeviceStatus s;
        s.deviceId = deviceId;
        const QString route = reply["route"].toText();
        // Any route text other than these two counts as home. `reply` here is the parameter, which
        // hides the member of the same name.
        s.route = route == QLatin1String("upload")        ? GateRoute::upload
                  : route == QLatin1String("maintenance") ? GateRoute::maintenance
                                                          : GateRoute::home;
        s.playlistName = reply["name"].toText();
        return s;
    }
    QList<DevicePlaylist> parseDevicePlaylists(JsonView list) override
    {
        QList<DevicePlaylist> out;
        for (JsonView v : list.elements())
            out.append(DevicePlaylist{v["id"].toText()});
        return out;
    }
    QCoro::Task<QList<DevicePlaylist>> fetchDevicePlaylists(QString) override
    {
        // The nth call gets the nth scripted list. With two lists, the third call and those after
        // it get an empty one.
        const int n = fetchCalls++;
        co_return n < fetchAnswers.size() ? fetchAnswers[n] : QList<DevicePlaylist>{};
    }
};

class ScriptedCatalogue : public CatalogueLoader {
public:
    Mode catalogueMode = Mode::answer;
    Mode radioMode = Mode::answer;
    // A list whose reply is larger than a list may be.
    std::optional<CatalogueStep> tooLargeAt;
    QString marker = QStringLiteral("catalogue");
    int partCalls = 0;
    int radioCalls = 0;

    // Every list empty but the live items: one channel named by the marker.
    QCoro::Task<CataloguePart> loadPart(CatalogueStep step, ProviderCredentials) override
    {
        ++partCalls;
        const QString name = marker;
        // The short sleep makes the caller really suspend, so a running event loop is needed. The
        // marker was copied before it, but the mode is read after it and can still change
        // meanwhile.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (catalogueMode == Mode::fail)
            throw std::runtime_error("catalogue failed");
        // An unset `tooLargeAt` equals no step, so by default this does not throw.
        if (tooLargeAt == step)
            throw HttpError(HttpFailureKind::tooLarge, QStringLiteral("reply body larger than 201326592 bytes"));
        CataloguePart part;
        part.step = step;
        if (step == CatalogueStep::liveItems) {
            StreamItem item;
            item.id = QStringLiteral("1");
            item.name = name;
            item.type = QStringLiteral("live");
            part.items = {item};
        }
        co_return part;
    }
    QCoro::Task<QList<StreamItem>> loadRadios() override
    {
        ++radioCalls;
        // Unlike `loadPart`, a failure here comes before the sleep, so the task has already failed
        // when the caller gets it.
        if (radioMode == Mode::fail)
            throw std::runtime_error("radio list failed");
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        StreamItem station;
        station.id = QStringLiteral("builtin-1");
        station.type = QStringLiteral("radio");
        co_return QList<StreamItem>{station};
    }
};
