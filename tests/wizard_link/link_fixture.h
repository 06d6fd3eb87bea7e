// A main window of the program's pages on a settings file of its own, its link setup page,
// and a page that records what the link tells it. The links reach the server on one
// private bus per test process, whose activation file names the server under test.
#pragma once

#include <QProcess>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base_frame.h"
#include "main_form.h"
#include "private_bus.h"
#include "program_devices.h"
#include "query_table.h"

// Readable texts in test messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace trelon::wizard {
class TPortFrm;
class TSysFrm;
}  // namespace trelon::wizard

namespace trelon::wizard::test {

// The bus of this test process (made on first use with the given activation folder).
trelon::test::TPrivateBus& LinkBus(const QString& serviceDir);

class TLinkWindow {
  public:
    // settingsPath: the settings file to use; empty for a new one in a folder of its own.
    // timeScale: the devices' waits and countdowns run that many times faster, as with
    // metrovik --time-scale. makeReports: the report page writes its reports as the program
    // does (else it makes none).
    explicit TLinkWindow(const QString& settingsPath = {}, double timeScale = 1.0,
                         bool makeReports = false);
    ~TLinkWindow();
    TMainForm& Form() { return *form_; }
    TProgramDevices& Devices() { return devices_; }
    TSysFrm& Sys();
    QString SettingsPath() const { return path_; }
    QStringList Log() const;
    bool LogHas(const QString& text) const;
    // A new port page by the operator's button, with the name of its port and addresses.
    TPortFrm* AddPort(const QString& portName, const QString& addresses);
    // Opens the port by its button and waits for the connection.
    bool Open(TPortFrm* port);
    // Searches by the port's button and waits for every answer.
    bool Search(TPortFrm* port);
    // The grid's rows as "address|answer|type|port".
    QStringList GridRows();
    // The same by address. The grid lists the devices in the order they answered; on a real
    // line a request tried again is answered after the others.
    QStringList GridRowsByAddress();
    bool SaveScreenshot(const QString& fileName);

  private:
    QTemporaryDir dir_;
    QString path_;
    TProgramDevices devices_;  // outlives the pages
    std::unique_ptr<TMainForm> form_;
};

QPushButton* Button(QWidget* parent, const char* objectName);

// The real server started by hand on the test's bus, its settings file (written here, with
// a wide gap that ends a frame) and logs in a folder; ended with the object, which shows
// the log when the test has failed.
class TServerRun {
  public:
    explicit TServerRun(const QString& folder);
    // settings: the text of the server's settings file instead of the tests' own.
    TServerRun(const QString& folder, const std::string& settings);
    ~TServerRun();
    // The server owns its name on the bus.
    bool Up();
    // Ends the server at once, as a crash does (SIGKILL), and waits until it has gone.
    void Kill();

  private:
    std::filesystem::path logs_;
    QProcess process_;
};

// A page that records the answers to its requests and what the link setup page tells it.
class TRecordingPage : public TBaseFrame {
  public:
    // Records an answer to one of the page's requests.
    void Record(const TAnswer& answer);
    void LinkChanged(QObject* link, bool connected) override;
    void DeviceRemoved(QObject* link) override;
    bool RunAuto() override { return false; }

    struct TSeen {
        int Qid, Address, Value, Result;
    };
    std::vector<TSeen> Answers;
    QStringList Calls;  // "LinkChanged 1", "DeviceRemoved"
};

}  // namespace trelon::wizard::test
