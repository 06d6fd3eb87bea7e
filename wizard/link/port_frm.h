// TPortFrm: one serial port on the link setup page, a view over the port's link. It owns
// the link (to an MBComMaster object of the server), configures, opens and closes it, shows
// its state and searches the port for devices. Devices issue their requests and wait for
// the answers through the port link.
#pragma once

#include <QString>

#include "base_frame.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace trelon::wizard {

class TMBComMaster;
class TPortLink;

// The port's link settings besides the port and the speed. A new port page asks for each
// request up to three times, so one answer spoilt on the line does not fail a procedure; a
// saved setting or the settings dialog replaces this.
struct TLinkOptions {
    int LinkType = 0;  // 0 RS-232, 1 RS-485
    int Retries = 3;
    int InterByte = 0;  // ms
};

class TPortFrm : public TBaseFrame {
    Q_OBJECT
  public:
    static const QStringList& Speeds();  // "19200", "9600", "4800", "2400"

    explicit TPortFrm(QWidget* parent = nullptr);
    ~TPortFrm() override;

    TPortLink* Link() const { return link_; }
    // The port link's client of the server's object, which the page configures.
    TMBComMaster* Server() const { return server_; }
    // The port's number (1, 2, ...): the link's tag and the caption "Порт N".
    int Number() const;
    void SetNumber(int number);

    // Settings the operator edits (kept by the page, applied at the next OpenPort).
    QString PortName() const;  // a device path; "COMn" typed by the operator is mapped
    void SetPortName(const QString& path);
    int SpeedIndex() const;
    void SetSpeedIndex(int index);
    QString AddressText() const;
    void SetAddressText(const QString& text);
    TLinkOptions Options() const { return options_; }
    void SetOptions(const TLinkOptions& options) { options_ = options; }

    // Whether the link reported itself connected last.
    bool IsOpen() const;
    // Configures the link and connects it (nothing if the port is open); the answer
    // comes as a connection change.
    void OpenPort();
    void ClosePort();

    // Device search over the addresses of the address edit; false when the text has a
    // syntax error (the edit turns red and nothing is sent).
    bool StartSearch();
    int ExpectedAnswers() const { return expected_; }

    bool RunAuto() override { return false; }
    void DeviceRemoved(QObject*) override {}
    // The answers of the device search (QID 0).
    void AnswerReceived(QObject* sender, int qid, int mbAddr, int funNumber, const TVariant& value,
                        int result) override;

  signals:
    void SearchStarting(TPortFrm* port);  // the port's devices are to be forgotten
    void DeviceAnswered(TPortFrm* port, int address, const QString& answer);
    void ConnectionChanged(TPortFrm* port, bool connected);
    void RemoveRequested(TPortFrm* port);

  private:
    void BuildControls();
    void ShowConnected(bool connected);
    void ShowAdvanced();

    TMBComMaster* server_;  // the port link's Modbus link
    TPortLink* link_;
    TLinkOptions options_;
    int expected_ = 0;

    QGroupBox* box_;
    QComboBox* cbxPort_;
    QComboBox* cbxSpeed_;
    QLineEdit* edtAdrs_;
    QPushButton* btnConnect_;
    QPushButton* btnFind_;
    QPushButton* btnDel_;
    QPushButton* btnAdv_;
};

}  // namespace trelon::wizard
