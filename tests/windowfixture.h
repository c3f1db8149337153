#pragma once

// A real window on in-memory seams: a fake serial device, a message box that records its
// texts, dialogs that answer with a chosen path, a fixed port list and language identifier.

#include <QCoreApplication>
#include <QMenuBar>
#include <QStringList>
#include <QTest>
#include <functional>
#include <memory>

#include "app/mainwindow.h"
#include "platform/filedialog.h"
#include "platform/langid.h"
#include "platform/messagebox.h"
#include "platform/portinfo.h"
#include "tests/fakedevice.h"
#include "tests/recorders.h"
#include "tests/testframe.h"

class ScriptedDialogs : public IFileDialogs {
public:
    QString SaveFileName(const QString& filter) override {
        Filters.append(filter);
        return SavePath;
    }
    QString OpenFileName(const QString& filter) override {
        Filters.append(filter);
        return OpenPath;
    }
    void SetStartFolder(const QString& folder) override { StartFolders.append(folder); }
    QString SavePath, OpenPath;  // empty: the user cancels
    QStringList Filters;
    QStringList StartFolders;  // the folder each dialog was to open in
};

class FixedPorts : public IPortLister {
public:
    explicit FixedPorts(QStringList names) : Names(std::move(names)) {}
    QStringList PortNames() override { return Names; }
    QHash<QString, PortDetails> KnownDetails() override { return Details; }
    QStringList Names;
    QHash<QString, PortDetails> Details;
};

class FixedLangId : public ILangIdSource {
public:
    explicit FixedLangId(uint16_t id) : Id(id) {}
    uint16_t LangId() override { return Id; }
    uint16_t Id;
};

// Opens menu in the window's menu bar and clicks item, with the mouse.
inline void ClickMenuItem(TForm1& f, QMenu* menu, QAction* item) {
    QMenuBar* bar = f.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    QTRY_VERIFY(!menu->isVisible());
}

// Builds the window; Show() runs the first-show handler as the real start-up does.
struct WindowFixture {
    // realDialogs: the window asks through Qt's real file dialogs (dialogs answers nothing).
    explicit WindowFixture(uint16_t langId = 2052, QStringList ports = {"ttyS0", "ttyS1"},
                           ICommDevice* realDevice = nullptr, bool realDialogs = false)
        : lister(std::move(ports)), langId(langId) {
        TFormSeams seams;
        seams.messageBox = &box;
        seams.fileDialogs = realDialogs ? nullptr : &dialogs;
        seams.portLister = &lister;
        seams.langIdSource = &this->langId;
        seams.device = realDevice ? realDevice : &device;
        form = std::make_unique<TForm1>(seams);
    }
    void Show() {
        form->show();
        QCoreApplication::processEvents();
    }
    // Opens the fake port and forgets what the window wrote so far.
    void OpenPort() {
        device.SetActive(true);
        form->Button(1)->setText(form->Text(TXT_CLOSE));
        device.Writes.clear();
    }
    void Click(int button) { form->Button(button)->click(); }
    QByteArray LastWrite() const { return device.Writes.isEmpty() ? QByteArray() : device.Writes.last(); }

    RecordingBox box;
    ScriptedDialogs dialogs;
    FixedPorts lister;
    FixedLangId langId;
    FakeCommDevice device;
    std::unique_ptr<TForm1> form;
};

