#pragma once

// The real window with the real serial device and port list, against a simulated radio on a
// pseudo-terminal in the same process (both run on the test's event loop).

#include <QCoreApplication>
#include <QTest>
#include <memory>

#include "platform/portinfo.h"
#include "platform/qzcommdevice.h"
#include "sim/radiosim.h"
#include "tests/windowfixture.h"

// The system's port list, counting how often it is read.
class CountingPortLister : public IPortLister {
public:
    QStringList PortNames() override {
        ++Reads;
        return SystemPortLister().PortNames();
    }
    int Reads = 0;
};

struct E2eFixture {
    // realMessageBox: the window shows its messages in real modal boxes (box records nothing).
    explicit E2eFixture(uint16_t langId = 2052, bool realMessageBox = false) {
        sim.SetStrictParity(true);
        name = QStringLiteral("ttySIMt%1").arg(QCoreApplication::applicationPid());
        started = sim.Start(name);
        // Watching from here on: the radio's folder is made before.
        ports = std::make_unique<WatchedPortLister>(systemPorts);
        TFormSeams seams;
        seams.messageBox = realMessageBox ? nullptr : &box;
        seams.fileDialogs = &dialogs;
        seams.portLister = ports.get();
        seams.langIdSource = &lang;
        seams.device = &device;
        lang.Id = langId;
        form = std::make_unique<TForm1>(seams);
        form->show();
        // Painted, the window starts watching the port list (on its next pass of the loop).
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(form.get());
        QCoreApplication::processEvents();
    }
    ~E2eFixture() {
        form.reset();
        sim.Stop();
    }

    // Picks the simulator's port from the real port list, as a user does.
    bool PickSimPort() {
        const int index = form->ComboBox1->findText(name);
        if (index < 0) return false;
        form->ComboBox1->setCurrentIndex(index);
        emit form->ComboBox1->activated(index);
        return device.PortNo() == name;
    }
    bool Open() {
        if (!PickSimPort()) return false;
        form->Button(1)->click();
        return device.Active();
    }
    void Click(int button) { form->Button(button)->click(); }
    // Waits until the simulator has answered count more commands, then one idle gap more.
    int SentCount() const { return int(sim.Sent().size()); }

    RadioSim sim;
    QString name;
    bool started = false;
    RecordingBox box;
    ScriptedDialogs dialogs;
    CountingPortLister systemPorts;          // the system's list, counting its reads
    std::unique_ptr<WatchedPortLister> ports;  // the program's list over it
    FixedLangId lang{2052};
    TQzCommDevice device;
    std::unique_ptr<TForm1> form;
};

#define E2E_START(fixture)                                                   \
    QVERIFY2((fixture).started, qPrintable((fixture).sim.ErrorString()));     \
    QVERIFY2((fixture).Open(), qPrintable((fixture).box.Texts.join(" | ")))
