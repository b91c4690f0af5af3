// Device identity: MAC normalisation, the getmac and PowerShell parsers, the
// choice of adapter, and the resolution order with the stored values.

#include "core/prefs_store.h"
#include "services/device_identity.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Normalises the address with the same normalizeMac the parsers are checked against, so expected
// and parsed adapters compare equal field by field. The optional is dereferenced unchecked: pass
// an address that normalizeMac accepts, not an all-zero one.
NetworkAdapterInfo adapter(const char *mac, const char *name, const char *description, bool up, bool wired,
                           bool hardware = true)
{
    return NetworkAdapterInfo{*normalizeMac(QString::fromUtf8(mac)), QString::fromUtf8(name),
                              QString::fromUtf8(description), up, wired, hardware};
}

// A scripted adapter source: a fixed list, or a failure.
class ListSource : public AdapterSource {
public:
    explicit ListSource(QList<NetworkAdapterInfo> list, bool fails = false) : m_list(std::move(list)), m_fails(fails) {}
    // The body is a coroutine, so the throw is held in the returned task and reaches whoever
    // awaits it, as a failing tool would.
    QCoro::Task<QList<NetworkAdapterInfo>> adapters() override
    {
        // Counted before the failure check, so a listing that throws counts as a call too.
        ++calls;
        if (m_fails)
            throw std::runtime_error("no such tool");
        // Returns a copy and leaves m_list whole, so a second call would give the same adapters
        // again.
        co_return QList<NetworkAdapterInfo>(m_list);
    }
    int calls = 0;

private:
    QList<NetworkAdapterInfo> m_list;
    bool m_fails;
};

// A process runner that records what it is asked to start.
struct RecordingRunner {
    // programs and arguments grow together: the same index in both lists describes one start.
    QStringList programs;
    QList<QStringList> arguments;
    // A name missing here stands for a tool that is not installed: the runner throws for it.
    QHash<QString, QString> outputs; // by the program's file name
    ProcessRunner runner()
    {
        // The lambda captures this, so the RecordingRunner has to outlive the sources that were
        // given its runner.
        return [this](QString program, QStringList args) -> QCoro::Task<QString> {
            // Recorded before the lookup, so a start that fails is still listed. The test with
            // getmac missing relies on this when it expects two programs.
            programs << program;
            arguments << args;
            // Reduces the full path to its last part, after turning native separators into
            // slashes, so outputs can be keyed by "getmac.exe" whatever folder the source was
            // given.
            const QString name = QFileInfo(QDir::fromNativeSeparators(program)).fileName();
            if (!outputs.contains(name))
                throw std::runtime_error("not found");
            co_return outputs.value(name);
        };
    }
};

// The expected winner stands in the last row, behind a disconnected wired adapter and a connected
// virtual one, so taking the first row or the first connected row would give a wrong address.
const QString kGetmacOutput = QStringLiteral(
    "\"Connection Name\",\"Network Adapter\",\"Physical Address\",\"Transport Name\"\r\n"
    "\"Ethernet\",\"Intel(R) Ethernet Connection I219-V\",\"00-1A-2B-3C-4D-5E\",\"Medien getrennt\"\r\n"
    "\"vEthernet (Default Switch)\",\"Hyper-V Virtual Ethernet Adapter\",\"00-15-5D-01-02-03\","
    "\"\\Device\\Tcpip_{11111111-2222-3333-4444-555555555555}\"\r\n"
    "\"Wi-Fi\",\"Intel(R) Wi-Fi 6 AX201 160MHz\",\"A4-B1-C2-D3-E4-F5\","
    "\"\\Device\\Tcpip_{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}\"\r\n");

} // namespace

TEST(BackendIdentity, NormalizeMac)
{
    // An accepted input yields its first six bytes in upper case with colons. Eight bytes lose the
    // last two, and the 24-digit instance id gives 3F:A2:9C:0B:11:D4 from its first twelve digits.
    // Five bytes are too few, and all zeros or all ones name no adapter, so these give nullopt.
    struct Case {
        const char *in;
        std::optional<QString> out;
    } cases[] = {
        {"00-1A-2B-3C-4D-5E", QStringLiteral("00:1A:2B:3C:4D:5E")},
        {"a4b1c2d3e4f5", QStringLiteral("A4:B1:C2:D3:E4:F5")},
        {"a4:b1:c2:d3:e4:f5:99:88", QStringLiteral("A4:B1:C2:D3:E4:F5")},
        {"3FA29C0B11D4E5F60718293A", QStringLiteral("3F:A2:9C:0B:11:D4")},
        {"00-00-00-00-00-00", std::nullopt},
        {"FF-FF-FF-FF-FF-FF", std::nullopt},
        {"ff:ff:ff:ff:ff:ff", std::nullopt},
        {"00-1A-2B-3C-4D", std::nullopt},
        {"N/A", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(normalizeMac(QString::fromUtf8(c.in)), c.out) << c.in;
}

TEST(BackendIdentity, FormatMacForDisplay)
{
    // An id that reads as a MAC is shown in the colon form, so 001a2b3c4d5e becomes
    // 00:1A:2B:3C:4D:5E. Other text, including an empty id, passes through unchanged.
    struct Case {
        const char *id;
        const char *shown;
    } cases[] = {
        {"00:1A:2B:3C:4D:5E", "00:1A:2B:3C:4D:5E"},
        {"001a2b3c4d5e", "00:1A:2B:3C:4D:5E"},
        {"device-12345", "device-12345"},
        {"", ""},
    };
    for (const Case &c : cases) {
        DeviceStatus s;
        s.deviceId = QString::fromUtf8(c.id);
        EXPECT_EQ(formatMacForDisplay(s), QString::fromUtf8(c.shown)) << c.id;
    }
}

TEST(BackendIdentity, CsvLines)
{
    // Blanks around an unquoted cell are dropped, a doubled quote inside quotes stands for one,
    // and a comma inside quotes does not split. A trailing comma adds an empty last cell ("a,b,"
    // has three), while an empty line has no cells at all instead of one empty one.
    struct Case {
        const char *line;
        QStringList cells;
    } cases[] = {
        {R"("a","b c", d )", {"a", "b c", "d"}},
        {R"("say ""hi""",x)", {"say \"hi\"", "x"}},
        {R"("a,b",c)", {"a,b", "c"}},
        {"a,b,", {"a", "b", ""}},
        {"a,,b", {"a", "", "b"}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseCsvLine(QString::fromUtf8(c.line)), c.cells) << c.line;
}

TEST(BackendIdentity, GetmacRowsAndTheConnectedWifiWins)
{
    const QList<NetworkAdapterInfo> adapters = parseGetmacCsv(kGetmacOutput);
    // The size check is an ASSERT because the indexing below would run past the end of a shorter
    // list.
    ASSERT_EQ(adapters.size(), 3);
    // The disconnected text is localised: only a transport naming a device is up.
    EXPECT_EQ(adapters[0], adapter("00-1A-2B-3C-4D-5E", "Ethernet", "Intel(R) Ethernet Connection I219-V", false, true));
    // The Hyper-V row comes out as connected hardware like a real card, so the hardware flag
    // cannot be what keeps it from being picked; pickBestAdapterMac has to recognise it by its
    // texts.
    EXPECT_TRUE(adapters[1].up);
    EXPECT_TRUE(adapters[1].hardware);
    EXPECT_EQ(adapters[2], adapter("A4-B1-C2-D3-E4-F5", "Wi-Fi", "Intel(R) Wi-Fi 6 AX201 160MHz", true, false));
    // Up before wired; the Hyper-V switch is never picked while a physical adapter exists.
    EXPECT_EQ(pickBestAdapterMac(adapters), QStringLiteral("A4:B1:C2:D3:E4:F5"));
}

TEST(BackendIdentity, AdapterChoice)
{
    const auto wifiDown = adapter("A4-B1-C2-D3-E4-F5", "Wi-Fi", "Wireless", false, false);
    const auto lanDown = adapter("00-1A-2B-3C-4D-5E", "Ethernet", "Realtek PCIe GbE", false, true);
    // Differs from lanDown in the last digit of the address, so the result shows which of the two
    // was picked.
    const auto lanUp = adapter("00-1A-2B-3C-4D-5F", "Ethernet 2", "Realtek PCIe GbE", true, true);
    const auto hyperV = adapter("00-15-5D-01-02-03", "vEthernet (WSL)", "Hyper-V Virtual Ethernet Adapter", true, true);
    const auto vpn = adapter("02-50-41-00-00-01", "NordLynx", "WireGuard Tunnel", true, false);
    // The one adapter here with hardware set to false. It is up and wired, so it would outrank
    // wifiDown if the flag were ignored.
    const auto soft = adapter("02-00-4C-4F-4F-50", "Npcap Loopback", "Some Adapter", true, true, false);

    // Virtual and non-hardware adapters are set aside before ranking: hyperV is up and wired, yet
    // wifiDown, which is neither, beats it. Ranking then looks at up, then wired, then list order.
    // When nothing else is left the virtual ones are ranked by the same rule, so {vpn, hyperV}
    // gives hyperV: both are up, and it is the wired one.
    struct Case {
        const char *name;
        QList<NetworkAdapterInfo> adapters;
        std::optional<QString> mac;
    } cases[] = {
        {"none", {}, std::nullopt},
        {"nothing up: first wired", {wifiDown, lanDown}, lanDown.mac},
        {"nothing up, nothing wired: first", {wifiDown}, wifiDown.mac},
        {"up wins over wired", {lanDown, lanUp}, lanUp.mac},
        {"virtual switch is skipped", {hyperV, wifiDown}, wifiDown.mac},
        {"only a VPN: used", {vpn}, vpn.mac},
        {"only virtual ones: ranked among themselves", {vpn, hyperV}, hyperV.mac},
        {"non-hardware skipped", {soft, wifiDown}, wifiDown.mac},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pickBestAdapterMac(c.adapters), c.mac) << c.name;
}

TEST(BackendIdentity, WiredAdapterWords)
{
    // A wireless word in either text overrules a wired one: "WLAN" contains "LAN", and "Wi-Fi" is
    // described as Ethernet, yet both are not wired. The bare name "eth0" has no word that counts
    // as wired.
    struct Case {
        const char *name;
        const char *description;
        bool wired;
    } cases[] = {
        {"Ethernet", "Intel", true},
        {"LAN-Verbindung", "", true},
        {"WLAN", "Intel LAN", false},
        {"Wi-Fi", "Ethernet over wifi", false},
        {"eth0", "", false},
        {"Connection", "Wireless Ethernet", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isWiredAdapter(QString::fromUtf8(c.name), QString::fromUtf8(c.description)), c.wired) << c.name;
}

TEST(BackendIdentity, PowerShellAdapters)
{
    // Five items go in and three adapters come out: the all-zero address is dropped, and so is the
    // 7, which is no object. The second item also leaves out HardwareInterface and names its
    // description ifDesc.
    const QList<NetworkAdapterInfo> list = parsePowerShellAdapters(QStringLiteral(
        R"([{"Name":"Ethernet","InterfaceDescription":"Realtek PCIe GbE","MacAddress":"00-1A-2B-3C-4D-5E","Status":"Disconnected","HardwareInterface":true,"MediaType":"802.3"},)"
        R"({"Name":"Adapter","ifDesc":"Some NIC","MacAddress":"11-22-33-44-55-66","Status":"Up","MediaType":"802.3"},)"
        R"({"Name":"Tunnel","InterfaceDescription":"x","MacAddress":"22-33-44-55-66-77","Status":"Up","HardwareInterface":false},)"
        R"({"Name":"Broken","MacAddress":"00-00-00-00-00-00"}, 7])"));
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0], adapter("00-1A-2B-3C-4D-5E", "Ethernet", "Realtek PCIe GbE", false, true));
    // ifDesc fills in for the absent InterfaceDescription, and an absent HardwareInterface counts
    // as hardware. Neither text mentions Ethernet, so wired has to come from the media type 802.3.
    EXPECT_EQ(list[1], adapter("11-22-33-44-55-66", "Adapter", "Some NIC", true, true));
    EXPECT_EQ(list[2], adapter("22-33-44-55-66-77", "Tunnel", "x", true, false, false));

    // ConvertTo-Json writes a single adapter as a bare object and not as an array of one, so both
    // shapes have to parse.
    const QList<NetworkAdapterInfo> one = parsePowerShellAdapters(
        QStringLiteral(R"({"Name":"Wi-Fi","MacAddress":"A4-B1-C2-D3-E4-F5","Status":"Up"})"));
    ASSERT_EQ(one.size(), 1);
    EXPECT_FALSE(one[0].wired);
    // Valid JSON of another shape means no adapters, whereas text that is not JSON, such as a
    // shell error message, throws.
    EXPECT_TRUE(parsePowerShellAdapters(QStringLiteral("\"text\"")).isEmpty());
    EXPECT_THROW(parsePowerShellAdapters(QStringLiteral("Get-NetAdapter : not recognized")), std::exception);
}

TEST(BackendIdentity, WindowsToolsRunByFullPathAndPowerShellOnlyWhenNeeded)
{
    // getmac answers usefully: PowerShell is never started.
    RecordingRunner rec;
    rec.outputs.insert(QStringLiteral("getmac.exe"), kGetmacOutput);
    const QString system = QStringLiteral("C:/Windows/System32");
    // The sources are asked in list order. getmac gives usable adapters here, so the PowerShell
    // source behind it must not start its program.
    QList<NetworkAdapterInfo> adapters = runTask(readSystemAdapters(
        {std::make_shared<GetmacAdapterSource>(rec.runner(), system),
         std::make_shared<PowerShellAdapterSource>(rec.runner(), system)}));
    EXPECT_EQ(pickBestAdapterMac(adapters), QStringLiteral("A4:B1:C2:D3:E4:F5"));
    ASSERT_EQ(rec.programs.size(), 1);
    EXPECT_EQ(QDir::fromNativeSeparators(rec.programs[0]), QStringLiteral("C:/Windows/System32/getmac.exe"));
    EXPECT_EQ(rec.arguments[0], (QStringList{"/v", "/fo", "csv"}));

    // getmac missing: PowerShell by its full path with the fixed arguments.
    RecordingRunner rec2;
    // With no entry for getmac.exe the runner throws for it, and the failure of the first source
    // has to lead on to the second instead of reaching the caller.
    rec2.outputs.insert(QStringLiteral("powershell.exe"),
                        QStringLiteral(R"({"Name":"Ethernet","MacAddress":"00-1A-2B-3C-4D-5E","Status":"Up"})"));
    adapters = runTask(readSystemAdapters({std::make_shared<GetmacAdapterSource>(rec2.runner(), system),
                                           std::make_shared<PowerShellAdapterSource>(rec2.runner(), system)}));
    EXPECT_EQ(pickBestAdapterMac(adapters), QStringLiteral("00:1A:2B:3C:4D:5E"));
    // The failed getmac start is recorded at index 0, which puts PowerShell at index 1 in both
    // lists.
    ASSERT_EQ(rec2.programs.size(), 2);
    EXPECT_EQ(QDir::fromNativeSeparators(rec2.programs[1]),
              QStringLiteral("C:/Windows/System32/WindowsPowerShell/v1.0/powershell.exe"));
    EXPECT_EQ(rec2.arguments[1],
              (QStringList{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command",
                           "Get-NetAdapter | Select-Object Name,InterfaceDescription,MacAddress,Status,"
                           "HardwareInterface,MediaType | ConvertTo-Json -Compress"}));

    // Both missing: nothing.
    RecordingRunner rec3;
    // When each source fails, the result is an empty list and not an exception, so resolving an id
    // can go on to the stored values.
    EXPECT_TRUE(runTask(readSystemAdapters({std::make_shared<GetmacAdapterSource>(rec3.runner(), system),
                                            std::make_shared<PowerShellAdapterSource>(rec3.runner(), system)}))
                    .isEmpty());
}

TEST(BackendIdentity, ResolutionOrder)
{
    const auto lanDown = adapter("00-1A-2B-3C-4D-5E", "Ethernet", "Realtek", false, true);
    const auto wifiUp = adapter("A4-B1-C2-D3-E4-F5", "Wi-Fi", "Intel Wireless", true, false);

    // storedMac and storedInstance are what the preferences hold before resolving, and nullopt
    // leaves the key unset. storedAfter is what kDeviceMacKey must hold afterwards: the resolved
    // id is written back in normalised form, also when it was derived from the instance id.
    struct Case {
        const char *name;
        QList<NetworkAdapterInfo> adapters;
        bool sourceFails;
        std::optional<QString> storedMac;
        std::optional<QString> storedInstance;
        QString expected;
        QString storedAfter;
    } cases[] = {
        {"best adapter, stored", {lanDown, wifiUp}, false, std::nullopt, std::nullopt, wifiUp.mac, wifiUp.mac},
        // A cable plugged in after the id was made from the Wi-Fi adapter: the id stays.
        {"stored adapter still present wins",
         {adapter("00-1A-2B-3C-4D-5E", "Ethernet", "Realtek", true, true), wifiUp}, false, wifiUp.mac, std::nullopt,
         wifiUp.mac, wifiUp.mac},
        {"stored adapter gone: best one replaces it", {lanDown}, false, QStringLiteral("a4-b1-c2-d3-e4-f5"),
         std::nullopt, lanDown.mac, lanDown.mac},
        {"no adapters: stored MAC", {}, true, QStringLiteral("00:1A:2B:3C:4D:5E"), std::nullopt, lanDown.mac,
         QStringLiteral("00:1A:2B:3C:4D:5E")},
        {"no adapters, nothing stored: from the instance id", {}, false, std::nullopt,
         QStringLiteral("3FA29C0B11D4E5F60718293A"), QStringLiteral("3F:A2:9C:0B:11:D4"),
         QStringLiteral("3F:A2:9C:0B:11:D4")},
        {"unusable stored MAC: from the instance id", {}, false, QStringLiteral("00-00-00-00-00-00"),
         QStringLiteral("3FA29C0B11D4E5F60718293A"), QStringLiteral("3F:A2:9C:0B:11:D4"),
         QStringLiteral("3F:A2:9C:0B:11:D4")},
    };
    for (const Case &c : cases) {
        // A new store for each case, since resolving writes the id back and the next case would
        // otherwise find it. DeviceIdentity is handed no store, so this one has to be in place
        // before it resolves.
        ScopedPrefs prefs;
        if (c.storedMac)
            prefs.store().setString(kDeviceMacKey, *c.storedMac);
        if (c.storedInstance)
            prefs.store().setString(kInstanceIdKey, *c.storedInstance);
        // The test keeps its own pointer to the source so it can read the call count after
        // resolving.
        auto source = std::make_shared<ListSource>(c.adapters, c.sourceFails);
        DeviceIdentity identity({source});
        EXPECT_EQ(runTask(identity.resolveDeviceId()), c.expected) << c.name;
        EXPECT_EQ(prefs.store().getString(kDeviceMacKey), c.storedAfter) << c.name;
        // One resolution lists the adapters once, even when the list is empty or the source
        // throws.
        EXPECT_EQ(source->calls, 1) << c.name;
    }
}

TEST(BackendIdentity, InstanceIdIsMadeOnceAndReplacedWhenTooShort)
{
    ScopedPrefs prefs;
    // Three characters are too few for an instance id, so the stored value must be replaced, not
    // returned or padded.
    prefs.store().setString(kInstanceIdKey, QStringLiteral("ABC"));
    const QString made = ensureInstanceId(prefs.store());
    // 24 upper-case hex digits, so normalizeMac can always cut twelve from the front when there is
    // no adapter to take an address from.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{24}$")).match(made).hasMatch()) << made.toStdString();
    EXPECT_EQ(prefs.store().getString(kInstanceIdKey), made);
    // The second call finds a usable id in the store and must return that one, or the device id
    // derived from it would change between starts.
    EXPECT_EQ(ensureInstanceId(prefs.store()), made);

    // Two installations do not share an id.
    ScopedPrefs other;
    EXPECT_NE(ensureInstanceId(other.store()), made);

    // The device id made from it is stored, so later starts find it.
    ScopedPrefs fresh;
    DeviceIdentity identity({std::make_shared<ListSource>(QList<NetworkAdapterInfo>{})});
    const QString id = runTask(identity.resolveDeviceId());
    // With no adapter and an empty store, resolving first has to create and store an instance id.
    // The expected device id is worked out from that stored value, since its digits differ from
    // run to run.
    EXPECT_EQ(id, *normalizeMac(fresh.store().getString(kInstanceIdKey).value_or(QString())));
    EXPECT_EQ(fresh.store().getString(kDeviceMacKey), id);
}

TEST(BackendIdentity, SystemInterfacesAreHardwareWhenTheyHaveADeviceLink)
{
    // These are the interfaces of the machine running the test, so the checks are about rules that
    // hold for any list, and an empty one skips the test.
    const QList<NetworkAdapterInfo> real = runTask(SystemInterfaceAdapterSource().adapters());
    if (real.isEmpty())
        GTEST_SKIP() << "this machine reports no interface with a MAC address";
    for (const NetworkAdapterInfo &a : real) {
        EXPECT_NE(a.name, QStringLiteral("lo"));
        EXPECT_TRUE(normalizeMac(a.mac).has_value()) << a.name.toStdString();
        EXPECT_EQ(a.hardware, QFileInfo::exists(QStringLiteral("/sys/class/net/%1/device").arg(a.name)))
            << a.name.toStdString();
    }

    // The same interfaces under a folder without device links: none is hardware.
    QTemporaryDir empty;
    // The folder given here is where device links are looked up, not where the interfaces come
    // from. The count therefore stays the same while the hardware flag turns false.
    const QList<NetworkAdapterInfo> bare = runTask(SystemInterfaceAdapterSource(empty.path()).adapters());
    ASSERT_EQ(bare.size(), real.size());
    for (const NetworkAdapterInfo &a : bare)
        EXPECT_FALSE(a.hardware) << a.name.toStdString();
}

TEST(BackendIdentity, TheAdaptersListedAheadAreTheOnesTheFirstSourceGives)
{
    // The listing started as the process starts runs on a worker: the first
    // source of the system folder awaits it and gives what a listing of its
    // own gives; the ones after it list anew, and a source of another folder
    // never takes it.
    const QList<NetworkAdapterInfo> own = runTask(SystemInterfaceAdapterSource().adapters());
    if (own.isEmpty())
        GTEST_SKIP() << "this machine reports no interface with a MAC address";
    // Gives each interface a device entry, so a source on this folder reports them all as
    // hardware. Where the machine has an interface without a link, a list taken from the system
    // folder would show up as a difference.
    QTemporaryDir links;
    for (const NetworkAdapterInfo &a : own)
        ASSERT_TRUE(QDir(links.path()).mkpath(a.name + QStringLiteral("/device")));

    prefetchSystemAdapters();
    // Runs between the prefetch and the first system source, so it would be the one to take the
    // waiting list if the folder were not considered.
    const QList<NetworkAdapterInfo> other = runTask(SystemInterfaceAdapterSource(links.path()).adapters());
    ASSERT_EQ(other.size(), own.size());
    for (const NetworkAdapterInfo &a : other)
        EXPECT_TRUE(a.hardware) << a.name.toStdString();
    // The first call takes the list prepared ahead and the second has to list for itself; both
    // must equal the listing made without a prefetch.
    EXPECT_EQ(runTask(SystemInterfaceAdapterSource().adapters()), own);
    EXPECT_EQ(runTask(SystemInterfaceAdapterSource().adapters()), own);

    // The device id resolved from the listing ahead is the one resolved
    // without it.
    ScopedPrefs prefs;
    const QString without = runTask(DeviceIdentity().resolveDeviceId());
    // A second empty store, so the id saved by the first resolution cannot decide the second one.
    ScopedPrefs again;
    // Needed again because the earlier prefetch was already used up by the first system source
    // above.
    prefetchSystemAdapters();
    EXPECT_EQ(runTask(DeviceIdentity().resolveDeviceId()), without);
    EXPECT_FALSE(without.isEmpty());
}
