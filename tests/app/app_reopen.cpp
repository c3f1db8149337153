// Knowing an unplugged device again, and reopening its port when it comes back: device folders
// of the test's own (a device node, its by-id and by-path links) stand for the system's, and the
// in-memory device for the serial port.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/reopen.h"
#include "tests/fakedevice.h"
#include "tests/recorders.h"

namespace {
const QString kAdapter = QStringLiteral("usb-FTDI_FT232R_USB_UART_A10KZ3QW-if00-port0");
const QString kOtherAdapter = QStringLiteral("usb-FTDI_FT232R_USB_UART_B77QX0PL-if00-port0");
const QString kSocket = QStringLiteral("pci-0000:00:14.0-usb-0:2:1.0-port0");
const QString kOtherSocket = QStringLiteral("pci-0000:00:14.0-usb-0:3:1.0-port0");

// A /dev of the test's own, where adapters are plugged in and pulled out.
struct DeviceFolders {
    DeviceFolders() {
        for (const char* sub : {"dev", "by-id", "by-path"}) QDir(dir.path()).mkdir(sub);
        folders = {dir.filePath("dev"), dir.filePath("by-id"), dir.filePath("by-path")};
    }
    // A device node and, where given, its links (empty: none).
    void Plug(const QString& name, const QString& id, const QString& slot) {
        QFile node(folders.devices + u'/' + name);
        QVERIFY(node.open(QIODevice::WriteOnly));
        if (!id.isEmpty()) QVERIFY(QFile::link("../dev/" + name, folders.byId + u'/' + id));
        if (!slot.isEmpty()) QVERIFY(QFile::link("../dev/" + name, folders.byPath + u'/' + slot));
    }
    // The node and every link go, as udev removes them.
    void Unplug() {
        for (const QString& folder : {folders.devices, folders.byId, folders.byPath})
            for (const QString& entry : QDir(folder).entryList(QDir::System | QDir::Files))
                QVERIFY(QFile::remove(folder + u'/' + entry));
    }
    QTemporaryDir dir;
    DeviceIdentity::Folders folders;
};

class TestPortHost : public IPortHost {
  public:
    LineChoices CurrentLineChoices() const override { return {3, 1, 0, 0}; }
    void ShowPortState(bool open) override { States << open; }
    QList<bool> States;
};

class TestReopenHost : public IReopenHost {
  public:
    explicit TestReopenHost(ICommDevice& device) : device_(device) {}
    bool ReopenWanted() const override { return Wanted; }
    void SelectPort(const QString& port) override {
        Selected << port;
        device_.SetPortNo(port);
    }
    void ShowReopened() override { ++Shown; }
    bool Wanted = true;
    QStringList Selected;
    int Shown = 0;

  private:
    ICommDevice& device_;
};

// The reopener over an open port on ttyUSB0, plugged in as given.
struct ReopenFixture {
    explicit ReopenFixture(const QString& id = kAdapter, const QString& slot = kSocket) {
        devs.Plug(QStringLiteral("ttyUSB0"), id, slot);
        device.SetPortNo(QStringLiteral("ttyUSB0"));
        device.SetActive(true);
        reopener.PortOpened();
    }
    // The adapter is pulled out: the device closes and says so.
    void PullOut() {
        devs.Unplug();
        device.SetActive(false);
        emit device.DeviceLost(PortCause::Vanished(QStringLiteral("ttyUSB0")));
    }
    DeviceFolders devs;
    FakeCommDevice device;
    RecordingBox box;
    TestPortHost portHost;
    PortControl port{device, box, portHost};
    TestReopenHost host{device};
    PortReopener reopener{device, port, host, devs.folders};
};

constexpr int kSomeLooks = 3 * PortReopener::kPollMs;
}  // namespace

class AppReopenTest : public QObject {
    Q_OBJECT
  private slots:
    void sameDeviceKnownAgain_data();
    void sameDeviceKnownAgain();
    void reopensTheAdapterUnderItsNewName();
    void triesAgainWhileTheDeviceRefusesToOpen();
    void notWhileTheDeviceNeverWent();
    void waitEndsWhenAnotherPortIsChosen();
    void notWhenTheUserTurnedItOff();
};

void AppReopenTest::sameDeviceKnownAgain_data() {
    QTest::addColumn<QString>("id");    // the adapter's by-id link, empty: none
    QTest::addColumn<QString>("slot");  // its by-path link, empty: none
    QTest::addColumn<QString>("backName");
    QTest::addColumn<QString>("backId");
    QTest::addColumn<QString>("backSlot");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("found");  // the port it is known under again, empty: not it
    QTest::newRow("same adapter, other socket")
        << kAdapter << kSocket << "ttyUSB1" << kAdapter << kOtherSocket << int(DeviceIdentity::ById)
        << kAdapter << "ttyUSB1";
    QTest::newRow("other adapter, same socket")
        << kAdapter << kSocket << "ttyUSB0" << kOtherAdapter << kSocket << int(DeviceIdentity::ById)
        << kAdapter << "";
    QTest::newRow("no serial number, same socket")
        << "" << kSocket << "ttyUSB1"
        << "" << kSocket << int(DeviceIdentity::ByPath) << kSocket << "ttyUSB1";
    QTest::newRow("no serial number, other socket")
        << "" << kSocket << "ttyUSB0"
        << "" << kOtherSocket << int(DeviceIdentity::ByPath) << kSocket << "";
    QTest::newRow("no links, same name") << ""
                                         << ""
                                         << "ttyUSB0"
                                         << ""
                                         << "" << int(DeviceIdentity::DeviceName) << "ttyUSB0"
                                         << "ttyUSB0";
    QTest::newRow("no links, other name") << ""
                                          << ""
                                          << "ttyUSB1"
                                          << ""
                                          << "" << int(DeviceIdentity::DeviceName) << "ttyUSB0"
                                          << "";
}

void AppReopenTest::sameDeviceKnownAgain() {
    QFETCH(QString, id);
    QFETCH(QString, slot);
    QFETCH(QString, backName);
    QFETCH(QString, backId);
    QFETCH(QString, backSlot);
    QFETCH(int, kind);
    QFETCH(QString, key);
    QFETCH(QString, found);
    DeviceFolders devs;
    devs.Plug(QStringLiteral("ttyUSB0"), id, slot);
    const DeviceIdentity identity = DeviceIdentity::Of(QStringLiteral("ttyUSB0"), devs.folders);
    QCOMPARE(int(identity.kind), kind);
    QCOMPARE(identity.key, key);
    QCOMPARE(identity.PortNow(), QStringLiteral("ttyUSB0"));
    devs.Unplug();
    QCOMPARE(identity.PortNow(), QString());
    devs.Plug(backName, backId, backSlot);
    QCOMPARE(identity.PortNow(), found);
}

void AppReopenTest::reopensTheAdapterUnderItsNewName() {
    ReopenFixture r;
    r.PullOut();
    QVERIFY(r.reopener.Waiting());
    QTest::qWait(kSomeLooks);
    QVERIFY(!r.device.Active());
    r.devs.Plug(QStringLiteral("ttyUSB1"), kAdapter, kOtherSocket);
    QTRY_VERIFY_WITH_TIMEOUT(r.device.Active(), 5000);
    QCOMPARE(r.host.Selected, QStringList{"ttyUSB1"});
    QCOMPARE(r.device.PortNo(), QStringLiteral("ttyUSB1"));
    QCOMPARE(r.device.Baud(), 9600);
    QCOMPARE(r.host.Shown, 1);
    QVERIFY(!r.reopener.Waiting());
    QCOMPARE(r.box.Texts, QStringList());
}

// udev makes the node before it gives it its group: the first tries are refused, silently.
void AppReopenTest::triesAgainWhileTheDeviceRefusesToOpen() {
    ReopenFixture r;
    r.PullOut();
    r.device.OpenError = QStringLiteral("permission denied");
    r.devs.Plug(QStringLiteral("ttyUSB0"), kAdapter, kSocket);
    QTest::qWait(kSomeLooks);
    QVERIFY(!r.device.Active());
    QVERIFY(r.reopener.Waiting());
    r.device.OpenError.clear();
    QTRY_VERIFY_WITH_TIMEOUT(r.device.Active(), 5000);
    QCOMPARE(r.host.Shown, 1);
    QCOMPARE(r.host.Selected, QStringList());
    QCOMPARE(r.box.Texts, QStringList());
}

// A loss while the device stays (the line, not the adapter) reopens nothing until the device
// has been seen gone and back.
void AppReopenTest::notWhileTheDeviceNeverWent() {
    ReopenFixture r;
    r.device.SetActive(false);
    emit r.device.DeviceLost(PortCause::Vanished(QStringLiteral("ttyUSB0")));
    QTest::qWait(kSomeLooks);
    QVERIFY(!r.device.Active());
    r.devs.Unplug();
    QTest::qWait(kSomeLooks);
    r.devs.Plug(QStringLiteral("ttyUSB0"), kAdapter, kSocket);
    QTRY_VERIFY_WITH_TIMEOUT(r.device.Active(), 5000);
}

void AppReopenTest::waitEndsWhenAnotherPortIsChosen() {
    ReopenFixture r;
    r.PullOut();
    r.device.SetPortNo(QStringLiteral("ttyS1"));
    QTRY_VERIFY_WITH_TIMEOUT(!r.reopener.Waiting(), 5000);
    r.devs.Plug(QStringLiteral("ttyUSB0"), kAdapter, kSocket);
    QTest::qWait(kSomeLooks);
    QVERIFY(!r.device.Active());
    QCOMPARE(r.device.PortNo(), QStringLiteral("ttyS1"));
    QCOMPARE(r.host.Shown, 0);
}

void AppReopenTest::notWhenTheUserTurnedItOff() {
    ReopenFixture r;
    r.host.Wanted = false;
    r.PullOut();
    r.devs.Plug(QStringLiteral("ttyUSB0"), kAdapter, kSocket);
    QTest::qWait(kSomeLooks);
    QVERIFY(!r.device.Active());
    r.host.Wanted = true;  // turned on again while still waiting
    QTRY_VERIFY_WITH_TIMEOUT(r.device.Active(), 5000);
}

QTEST_MAIN(AppReopenTest)
#include "app_reopen.moc"
