#pragma once

// The device id: the MAC address of the adapter that best stands for the
// machine, written as six upper-case hexadecimal pairs joined by ":". The
// backend keeps the user's playlists under it, so it must stay stable: the
// stored id is kept while an adapter with that MAC exists, and a machine
// without a usable adapter gets one derived from a random instance id.

#include "services/device_backend.h"
#include "core/device_status.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class PrefsStore;

struct NetworkAdapterInfo {
    QString mac; // normalised: AA:BB:CC:DD:EE:FF
    QString name;
    QString description;
    bool up = false;
    bool wired = false;
    bool hardware = false;

    bool operator==(const NetworkAdapterInfo &) const = default;
};

inline const QString kDeviceMacKey = QStringLiteral("tarvelion.tv.mac");
inline const QString kInstanceIdKey = QStringLiteral("tarvelion.tv.instance_id");

// ---- pure helpers ----

// Six upper-case pairs joined by ":" from the first 12 hexadecimal
// characters of `text`; none with fewer than 12, or all "0", or all "F".
std::optional<QString> normalizeMac(const QString &text);
// The status's device id shown as six pairs when it holds 12 hexadecimal
// characters or more; unchanged otherwise.
QString formatMacForDisplay(const DeviceStatus &status);
// One line of comma-separated cells, double quotes quoting.
QStringList parseCsvLine(const QString &line);
// The adapters listed by "getmac /v /fo csv". An adapter is up only when its
// transport cell names a device ("\Device\..."): the text for a disconnected
// adapter is localised, so it cannot be matched.
QList<NetworkAdapterInfo> parseGetmacCsv(const QString &output);
// The adapters of the PowerShell adapter query (JSON, one object or a list).
QList<NetworkAdapterInfo> parsePowerShellAdapters(const QString &output);
bool isWiredAdapter(const QString &name, const QString &description);
// Up before not up, then wired before not wired; otherwise listing order.
bool compareAdapters(const NetworkAdapterInfo &a, const NetworkAdapterInfo &b);
// The MAC of the best physical adapter (any adapter when no physical one is
// left after the virtual and VPN ones are set aside); none without adapters.
std::optional<QString> pickBestAdapterMac(const QList<NetworkAdapterInfo> &adapters);

// ---- the system ----

// One way of asking the system for its network adapters. Fails (throws)
// when the system cannot be asked.
class AdapterSource {
public:
    virtual ~AdapterSource() = default;
    virtual QCoro::Task<QList<NetworkAdapterInfo>> adapters() = 0;
};

// Runs a program and gives its standard output as text (the exit code is
// not looked at). Throws when the program cannot be started.
using ProcessRunner = std::function<QCoro::Task<QString>(QString program, QStringList arguments)>;
// The real runner: a child process, awaited without blocking the event loop.
QCoro::Task<QString> runProcessText(QString program, QStringList arguments);

// Windows: "getmac /v /fo csv", started from the System32 folder by full path.
class GetmacAdapterSource : public AdapterSource {
public:
    explicit GetmacAdapterSource(ProcessRunner runner = runProcessText, QString systemFolder = {});
    QCoro::Task<QList<NetworkAdapterInfo>> adapters() override;
    QString program() const;
    static QStringList getmacArguments();

private:
    ProcessRunner m_runner;
    QString m_systemFolder;
};

// Windows: the PowerShell adapter query (much slower; asked only when getmac
// gives nothing usable), started by full path.
class PowerShellAdapterSource : public AdapterSource {
public:
    explicit PowerShellAdapterSource(ProcessRunner runner = runProcessText, QString systemFolder = {});
    QCoro::Task<QList<NetworkAdapterInfo>> adapters() override;
    QString program() const;
    static QStringList arguments();

private:
    ProcessRunner m_runner;
    QString m_systemFolder;
};

// Linux and others: the interfaces the platform reports; an adapter is
// hardware when it has a device link in /sys/class/net/<name>/device, and
// wireless when it has /sys/class/net/<name>/wireless.
class SystemInterfaceAdapterSource : public AdapterSource {
public:
    explicit SystemInterfaceAdapterSource(QString sysClassNet = QStringLiteral("/sys/class/net"));
    QCoro::Task<QList<NetworkAdapterInfo>> adapters() override;

private:
    QString m_sysClassNet;
};

// Starts listing the system's interfaces on a worker, once, as the process
// starts; the first SystemInterfaceAdapterSource of /sys/class/net to ask
// then takes that listing instead of starting its own. Later ones list anew.
void prefetchSystemAdapters();

// The Windows System32 folder (from the system, not from the environment).
QString systemFolder();
// The adapter sources of this platform, in the order they are asked.
QList<std::shared_ptr<AdapterSource>> platformAdapterSources();

// The adapters of the first source that yields a usable MAC; empty when none
// does. Never fails.
QCoro::Task<QList<NetworkAdapterInfo>> readSystemAdapters(QList<std::shared_ptr<AdapterSource>> sources);

// The instance id stored under "tarvelion.tv.instance_id" when it has 12
// characters or more; otherwise 24 new random upper-case hexadecimal
// characters, stored.
QString ensureInstanceId(PrefsStore &prefs);

// Resolves the device id: the stored MAC while an adapter with that MAC
// exists, else the best adapter's MAC (stored), else the stored MAC, else one
// made from the instance id (stored); "" when nothing works. Never fails.
class DeviceIdentity : public DeviceIdSource {
public:
    explicit DeviceIdentity(QList<std::shared_ptr<AdapterSource>> sources = platformAdapterSources());
    QCoro::Task<QString> resolveDeviceId() override;

private:
    QList<std::shared_ptr<AdapterSource>> m_sources;
};
