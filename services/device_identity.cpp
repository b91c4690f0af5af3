/*
 * Works out a MAC-shaped device id that is kept from run to run. Each adapter source turns one
 * platform listing (getmac CSV, PowerShell JSON or Qt's interface list) into entries whose
 * addresses have passed through normalizeMac, so they compare as plain text. readSystemAdapters
 * asks the sources in turn until one yields an adapter, and DeviceIdentity weighs that list
 * against the address in PrefsStore, with a random instance id as the last resort. Outside
 * Windows, prefetchSystemAdapters can start the listing early for the first source that wants it.
 */
#include "services/device_identity.h"

#include "core/json.h"
#include "core/prefs_store.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroProcess>
#include <QDir>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <stdexcept>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

bool isHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Keeps hex digits wherever they stand, so "aa-bb" and "AA:BB" both give "AABB". Ordinary words
// leave letters behind too ("Disabled" gives "DABED"), which is why callers check the length
// before they take the result for an address.
QString hexOnly(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (isHex(c))
            out.append(c.toUpper());
    }
    return out;
}

// Expects 12 characters, and callers cut the text to that length first. Shorter text would leave
// empty or half-filled groups.
QString pairs(const QString &twelve)
{
    QStringList parts;
    for (int i = 0; i < 12; i += 2)
        parts << twelve.mid(i, 2);
    return parts.join(QLatin1Char(':'));
}

// Names and descriptions of adapters that do not stand for the machine.
const char *const kVirtualKeywords[] = {
    "hyper-v",   "vethernet",   "virtualbox",  "vbox",          "vmware",         "tap-windows",
    "tap adapter", "tun adapter", "wintun",    "wireguard",     "nordlynx",       "openvpn",
    "anyconnect", "vpn",        "loopback",    "bluetooth",     "wan miniport",   "wi-fi direct",
    "hosted network", "pseudo-interface", "zerotier", "hamachi", "proton",        "virtual",
};

// The keywords have to stay in lower case, since both texts are lowered before the search. They
// match as substrings, so a short one such as "vpn" also hits inside longer words.
bool looksVirtual(const NetworkAdapterInfo &a)
{
    const QString text = a.name.toLower() + QLatin1Char(' ') + a.description.toLower();
    for (const char *k : kVirtualKeywords) {
        if (text.contains(QLatin1String(k)))
            return true;
    }
    return false;
}

// A value of an outside JSON object as text: "" when absent.
QString textOf(JsonView v)
{
    return v.isAbsentOrNull() ? QString() : v.toText();
}

} // namespace

// ---- pure helpers ----

std::optional<QString> normalizeMac(const QString &text)
{
    const QString hex = hexOnly(text);
    if (hex.size() < 12)
        return std::nullopt;
    // Only the first 12 digits count, so a longer id is cut to MAC length. All zeros stand for no
    // address and all F for broadcast; neither tells one machine from another.
    const QString first = hex.left(12);
    if (first == QString(12, QLatin1Char('0')) || first == QString(12, QLatin1Char('F')))
        return std::nullopt;
    return pairs(first);
}

QString formatMacForDisplay(const DeviceStatus &status)
{
    // Unlike normalizeMac this rejects nothing: an id with fewer than 12 hex digits is shown as it
    // is.
    const QString hex = hexOnly(status.deviceId);
    if (hex.size() < 12)
        return status.deviceId;
    return pairs(hex.left(12));
}

// Splits a single line, so a quoted cell cannot run over a line break. The line "a, b","c""d",
// gives three cells: the comma inside quotes stays, the doubled quote becomes one, and the closing
// comma adds an empty cell.
QStringList parseCsvLine(const QString &line)
{
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                    cell.append(QLatin1Char('"'));
                    // Skips the second quote of the pair, which would otherwise be read as the end
                    // of the quoted part.
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell.append(c);
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            cells << cell.trimmed();
            cell.clear();
        } else {
            cell.append(c);
        }
    }
    // Without the comma check, an empty last cell would be lost. An empty line yields no cells at
    // all, and parseGetmacCsv passes over it.
    if (!cell.isEmpty() || line.endsWith(QLatin1Char(',')))
        cells << cell.trimmed();
    return cells;
}

QList<NetworkAdapterInfo> parseGetmacCsv(const QString &output)
{
    QList<NetworkAdapterInfo> out;
    for (QString line : output.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList cells = parseCsvLine(line);
        // The heading row is recognised by its English title. A translated one normally drops out
        // at the next step, because its third cell has no 12 hex digits to read.
        if (cells.size() < 3 || cells.first().toLower().contains(QLatin1String("connection name")))
            continue;
        const std::optional<QString> mac = normalizeMac(cells.at(2));
        if (!mac)
            continue;
        NetworkAdapterInfo a;
        a.mac = *mac;
        a.name = cells.at(0);
        a.description = cells.at(1);
        const QString transport = cells.size() >= 4 ? cells.at(3) : QString();
        // A connected adapter names its transport device; everything else
        // ("N/A", or a disconnected text in the system's language) is down.
        a.up = transport.startsWith(QLatin1String("\\Device\\"), Qt::CaseInsensitive);
        a.wired = isWiredAdapter(a.name, a.description);
        // The CSV does not say whether an adapter is physical, so the keywords in looksVirtual are
        // left to weed out the others.
        a.hardware = true;
        out.append(a);
    }
    return out;
}

QList<NetworkAdapterInfo> parsePowerShellAdapters(const QString &output)
{
    QList<NetworkAdapterInfo> out;
    const QByteArray utf8 = output.trimmed().toUtf8();
    const JsonDoc doc = JsonDoc::parse(utf8);
    // Throwing, instead of returning an empty list, tells unreadable output from a machine without
    // adapters; readSystemAdapters catches it and moves on.
    if (!doc.ok())
        throw std::runtime_error("the adapter query did not answer JSON");
    const JsonView root = doc.root();
    // ConvertTo-Json writes a lone adapter as a bare object and several as an array, so both
    // shapes are gathered into one list.
    QList<JsonView> entries;
    if (root.isArray()) {
        for (JsonView e : root.elements())
            entries << e;
    } else if (root.isObject()) {
        entries << root;
    }
    for (const JsonView &e : entries) {
        if (!e.isObject())
            continue;
        const std::optional<QString> mac = normalizeMac(textOf(e["MacAddress"]));
        if (!mac)
            continue;
        NetworkAdapterInfo a;
        a.mac = *mac;
        a.name = textOf(e["Name"]);
        a.description = textOf(pick(e, {"InterfaceDescription", "ifDesc"}));
        a.up = textOf(e["Status"]).toLower() == QLatin1String("up");
        const JsonView hw = e["HardwareInterface"];
        // Only an explicit JSON false marks an adapter as not physical; an absent or null value
        // leaves it in the running.
        a.hardware = !(hw.isBool() && !hw.toLooseBool());
        // The media type catches a wired adapter whose texts name no medium, such as one renamed
        // to "Office" that reports 802.3.
        a.wired = isWiredAdapter(a.name, a.description)
            || textOf(e["MediaType"]).toLower().contains(QLatin1String("802.3"));
        out.append(a);
    }
    return out;
}

bool isWiredAdapter(const QString &name, const QString &description)
{
    // The wireless words must be tested first: "wlan" and "Wireless LAN" both contain "lan" and
    // would otherwise pass as wired.
    const QString text = name.toLower() + QLatin1Char(' ') + description.toLower();
    for (const char *wireless : {"wi-fi", "wifi", "wireless", "wlan"}) {
        if (text.contains(QLatin1String(wireless)))
            return false;
    }
    return text.contains(QLatin1String("ethernet")) || text.contains(QLatin1String("lan"));
}

// A connected adapter comes before a disconnected one, and the medium decides only between equals:
// Wi-Fi that is up beats Ethernet that is down. Equal entries must answer false both ways, as the
// sort requires a strict ordering.
bool compareAdapters(const NetworkAdapterInfo &a, const NetworkAdapterInfo &b)
{
    if (a.up != b.up)
        return a.up;
    if (a.wired != b.wired)
        return a.wired;
    return false;
}

std::optional<QString> pickBestAdapterMac(const QList<NetworkAdapterInfo> &adapters)
{
    if (adapters.isEmpty())
        return std::nullopt;
    QList<NetworkAdapterInfo> candidates;
    for (const NetworkAdapterInfo &a : adapters) {
        if (a.hardware && !looksVirtual(a))
            candidates << a;
    }
    // When the filter leaves nothing, any adapter is better than none, so a machine with only
    // virtual adapters still gets an address.
    if (candidates.isEmpty())
        candidates = adapters;
    // The stable sort keeps the source's order among equals, so the same listing gives the same
    // choice each time.
    std::stable_sort(candidates.begin(), candidates.end(), compareAdapters);
    return candidates.first().mac;
}

// ---- the system ----

QCoro::Task<QString> runProcessText(QString program, QStringList arguments)
{
    QProcess process;
    // Keeps error output out of the text that the CSV and JSON parsers receive.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const bool started = co_await qCoro(process).start(program, arguments, QIODevice::ReadOnly);
    if (!started)
        throw std::runtime_error("the program could not be started");
    // No time limit beyond QCoro's default: the adapter tools end on their own.
    co_await qCoro(process).waitForFinished(60000);
    // The tools write in the console code page of the system.
    co_return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QString systemFolder()
{
#ifdef Q_OS_WIN
    wchar_t buffer[MAX_PATH];
    const UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
    // The call returns 0 on failure and the needed size when the buffer is too small. Only a value
    // between those limits is the length of a path that was written.
    if (n > 0 && n < MAX_PATH)
        return QDir::fromNativeSeparators(QString::fromWCharArray(buffer, int(n)));
#endif
    return QStringLiteral("C:/Windows/System32");
}

GetmacAdapterSource::GetmacAdapterSource(ProcessRunner runner, QString folder)
    : m_runner(std::move(runner)), m_systemFolder(folder.isEmpty() ? systemFolder() : std::move(folder))
{
}

QStringList GetmacAdapterSource::getmacArguments()
{
    // parseGetmacCsv reads its columns by position and depends on /v, which adds the connection
    // name and adapter columns before the address.
    return {QStringLiteral("/v"), QStringLiteral("/fo"), QStringLiteral("csv")};
}

QString GetmacAdapterSource::program() const
{
    // The path is built from the system folder, so the tool is not looked up through PATH.
    return QDir::toNativeSeparators(m_systemFolder + QStringLiteral("/getmac.exe"));
}

QCoro::Task<QList<NetworkAdapterInfo>> GetmacAdapterSource::adapters()
{
    const QStringList arguments = getmacArguments();
    const QString output = co_await m_runner(program(), arguments);
    co_return parseGetmacCsv(output);
}

PowerShellAdapterSource::PowerShellAdapterSource(ProcessRunner runner, QString folder)
    : m_runner(std::move(runner)), m_systemFolder(folder.isEmpty() ? systemFolder() : std::move(folder))
{
}

QString PowerShellAdapterSource::program() const
{
    return QDir::toNativeSeparators(m_systemFolder + QStringLiteral("/WindowsPowerShell/v1.0/powershell.exe"));
}

QStringList PowerShellAdapterSource::arguments()
{
    // Without -NoProfile, a user's profile script could print text ahead of the JSON and spoil the
    // parse. The property names selected here are the ones parsePowerShellAdapters looks up, so
    // the two have to change together.
    return {QStringLiteral("-NoProfile"),
            QStringLiteral("-NonInteractive"),
            QStringLiteral("-ExecutionPolicy"),
            QStringLiteral("Bypass"),
            QStringLiteral("-Command"),
            QStringLiteral("Get-NetAdapter | Select-Object "
                           "Name,InterfaceDescription,MacAddress,Status,HardwareInterface,MediaType | "
                           "ConvertTo-Json -Compress")};
}

QCoro::Task<QList<NetworkAdapterInfo>> PowerShellAdapterSource::adapters()
{
    const QStringList args = arguments();
    const QString output = co_await m_runner(program(), args);
    co_return parsePowerShellAdapters(output);
}

SystemInterfaceAdapterSource::SystemInterfaceAdapterSource(QString sysClassNet) : m_sysClassNet(std::move(sysClassNet))
{
}

namespace {

const QString kSysClassNet = QStringLiteral("/sys/class/net");

// Runs on a pool thread, so it works only from its argument and what the system reports.
QList<NetworkAdapterInfo> listSystemInterfaces(const QString &sysClassNet)
{
    QList<NetworkAdapterInfo> out;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (iface.type() == QNetworkInterface::Loopback)
            continue;
        const std::optional<QString> mac = normalizeMac(iface.hardwareAddress());
        if (!mac)
            continue;
        const QString dir = sysClassNet + QLatin1Char('/') + iface.name();
        const bool wireless = iface.type() == QNetworkInterface::Wifi || QFileInfo::exists(dir + QStringLiteral("/wireless"));
        NetworkAdapterInfo a;
        a.mac = *mac;
        a.name = iface.name();
        // Interface names ("enp3s0", "wlp2s0") say nothing the keyword rules
        // understand, so the description carries the medium.
        a.description = wireless ? QStringLiteral("wireless") : iface.type() == QNetworkInterface::Ethernet
                ? QStringLiteral("ethernet")
                : iface.humanReadableName();
        const auto flags = iface.flags();
        // IsUp alone can hold for an interface that is enabled but not operating, so both flags
        // are required.
        a.up = flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning);
        a.wired = isWiredAdapter(a.name, a.description);
        // Under /sys/class/net, interfaces backed by a device have this entry, while bridges and
        // tunnels usually lack it. Where the folder does not exist, no entry counts as hardware
        // and pickBestAdapterMac falls back to the whole list.
        a.hardware = QFileInfo::exists(dir + QStringLiteral("/device"));
        out.append(a);
    }
    return out;
}

// The listing started ahead by prefetchSystemAdapters, for the first source
// of the system folder that asks.
QFuture<QList<NetworkAdapterInfo>> &prefetchedListing()
{
    // One slot for the whole process, read and replaced without a lock, so prefetchSystemAdapters
    // and adapters() have to be called from the same thread.
    static QFuture<QList<NetworkAdapterInfo>> listing;
    return listing;
}

} // namespace

// Calling this is optional, and a repeated call does nothing while an earlier listing is still
// unclaimed.
void prefetchSystemAdapters()
{
    // Windows asks getmac instead.
#ifndef Q_OS_WIN
    if (!prefetchedListing().isValid())
        prefetchedListing() = QtConcurrent::run([] { return listSystemInterfaces(kSysClassNet); });
#endif
}

QCoro::Task<QList<NetworkAdapterInfo>> SystemInterfaceAdapterSource::adapters()
{
    // The platform's first listing of its interfaces and the folder's checks
    // can take tens of milliseconds, which the event loop need not wait
    // through.
    QFuture<QList<NetworkAdapterInfo>> listing;
    // Taking the future out empties the slot, so a prefetched listing serves one call and later
    // calls read the interfaces afresh. A source with another folder must not take it, because its
    // checks were made under the default one.
    if (m_sysClassNet == kSysClassNet)
        listing = std::exchange(prefetchedListing(), QFuture<QList<NetworkAdapterInfo>>());
    if (!listing.isValid())
        listing = QtConcurrent::run([dir = m_sysClassNet] { return listSystemInterfaces(dir); });
    co_return co_await listing;
}

QList<std::shared_ptr<AdapterSource>> platformAdapterSources()
{
#ifdef Q_OS_WIN
    // The order matters: PowerShell is started only when getmac fails or lists no usable address.
    return {std::make_shared<GetmacAdapterSource>(), std::make_shared<PowerShellAdapterSource>()};
#else
    return {std::make_shared<SystemInterfaceAdapterSource>()};
#endif
}

QCoro::Task<QList<NetworkAdapterInfo>> readSystemAdapters(QList<std::shared_ptr<AdapterSource>> sources)
{
    for (const std::shared_ptr<AdapterSource> &source : sources) {
        QList<NetworkAdapterInfo> adapters;
        try {
            adapters = co_await source->adapters();
        } catch (...) {
            continue; // a missing tool or unreadable output: ask the next source
        }
        // Because pickBestAdapterMac falls back to the whole list, this holds for any list that is
        // not empty. A list of virtual adapters alone therefore ends the search too.
        if (pickBestAdapterMac(adapters))
            co_return adapters;
    }
    co_return QList<NetworkAdapterInfo>();
}

QString ensureInstanceId(PrefsStore &prefs)
{
    const QString stored = prefs.getString(kInstanceIdKey).value_or(QString());
    if (stored.size() >= 12)
        return stored;
    QString id;
    for (int i = 0; i < 12; ++i) {
        const quint32 byte = QRandomGenerator::system()->generate() & 0xFF;
        // The width of 2 keeps leading zeros, so byte 10 becomes "0a" and 12 bytes make exactly 24
        // digits. normalizeMac later uses the first 12 of them, that is, six random bytes.
        id += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
    id = id.toUpper();
    prefs.setString(kInstanceIdKey, id);
    return id;
}

DeviceIdentity::DeviceIdentity(QList<std::shared_ptr<AdapterSource>> sources) : m_sources(std::move(sources))
{
}

QCoro::Task<QString> DeviceIdentity::resolveDeviceId()
{
    // The sources are copied into the frame: nothing below touches `this`
    // after the await.
    const QList<std::shared_ptr<AdapterSource>> sources = m_sources;
    const QList<NetworkAdapterInfo> adapters = co_await readSystemAdapters(sources);

    PrefsStore &prefs = PrefsStore::instance();
    // Normalising the stored text lets it match an adapter even if it was saved with other
    // separators or in lower case.
    const std::optional<QString> stored = normalizeMac(prefs.getString(kDeviceMacKey).value_or(QString()));

    // The backend keeps the user's playlists under the id it already knows:
    // keep it while its adapter is still there, even when another adapter
    // would now rank higher (a cable plugged in, Wi-Fi switched on).
    if (stored) {
        for (const NetworkAdapterInfo &a : adapters) {
            if (a.mac == *stored)
                co_return *stored;
        }
    }
    // Reached when no valid id is stored or its adapter is no longer listed; the best adapter
    // present then replaces the stored id.
    if (const std::optional<QString> mac = pickBestAdapterMac(adapters)) {
        if (prefs.getString(kDeviceMacKey).value_or(QString()) != *mac)
            prefs.setString(kDeviceMacKey, *mac);
        co_return *mac;
    }
    // With no adapter to read, the last known id is kept, so a listing that fails once does not
    // turn the machine into a new device.
    if (stored)
        co_return *stored;
    if (const std::optional<QString> derived = normalizeMac(ensureInstanceId(prefs))) {
        // Saved under the same key as a real address, so later runs without adapters return it
        // from there. Once an adapter can be read, its address takes over.
        prefs.setString(kDeviceMacKey, *derived);
        co_return *derived;
    }
    // Still possible when the stored instance id is long enough but holds fewer than 12 hex
    // digits.
    co_return QString();
}
