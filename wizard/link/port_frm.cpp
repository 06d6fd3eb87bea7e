/*
 * Builds the port page's controls, keeps the operator's settings and drives the port link.
 * OpenPort and ClosePort send settings and the connect call to the server object. The resulting
 * connection change returns through the link's ConnectedChanged to ShowConnected, which updates
 * the buttons and tells the owner. StartSearch cuts the old queries, parses the address edit and
 * asks each address for its name under QID 0. The link hands those answers to AnswerReceived,
 * which counts them down in expected_, re-enables the search after the last one and emits
 * DeviceAnswered for each good answer.
 */
#include "port_frm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "address_parser.h"
#include "controls.h"
#include "mb_link.h"
#include "port_link.h"
#include "port_names.h"
#include "set_connect_form.h"
#include "window_log.h"

namespace trelon::wizard {

namespace {
// Sent with SetAnswerDelay at every OpenPort.
constexpr int kAnswerDelayMs = 1000;  // answer time-out the port works with
}  // namespace

const QStringList& TPortFrm::Speeds() {
    static const QStringList speeds = {QStringLiteral("19200"), QStringLiteral("9600"),
                                       QStringLiteral("4800"), QStringLiteral("2400")};
    return speeds;
}

// server_ is declared before link_, so it already exists when the link is built around it and QID
// 0 is registered with the handler below.
TPortFrm::TPortFrm(QWidget* parent)
    : TBaseFrame(parent),
      server_(new TMBComMaster(WindowLog())),
      link_(new TPortLink(
          server_, WindowLog(),
          [this](const TAnswer& a) {
              // Unpacks each search answer and passes it to AnswerReceived, with the link as
              // sender.
              AnswerReceived(link_, a.Qid, a.MbAddr, a.FunNumber, a.Value, a.Result);
          },
          this)) {
    SetFrameName(QStringLiteral("PortFrm"));
    BuildControls();
    // ShowConnected runs only after the link has updated its own state and ended its waits.
    connect(link_, &TPortLink::ConnectedChanged, this, &TPortFrm::ShowConnected);
}

TPortFrm::~TPortFrm() = default;

void TPortFrm::BuildControls() {
    box_ = Named(new QGroupBox(QStringLiteral("Порт"), this), "GroupBox1");
    cbxPort_ = Named(new QComboBox(box_), "cbxPort", QStringLiteral("Порт"));
    // Editable, so the operator can type a path or a "COMn" name that is not listed.
    cbxPort_->setEditable(true);
    cbxPort_->addItems(SystemSerialPorts());
    cbxPort_->setMinimumContentsLength(10);
    // Keeps the list from being empty on a system that reports no serial ports.
    if (cbxPort_->count() == 0) cbxPort_->addItem(PortPath(QStringLiteral("COM1")));
    cbxSpeed_ = Named(new QComboBox(box_), "cbxSpeed", QStringLiteral("Скорость"));
    cbxSpeed_->addItems(Speeds());
    // Index 1 is "9600", the default speed.
    cbxSpeed_->setCurrentIndex(1);
    auto* lblAdrs = Named(new QLabel(QStringLiteral("Адреса поиска\nпример: 1,2,5-7"), box_),
                          "Label1", QStringLiteral("Адреса поиска"));
    edtAdrs_ = Named(new QLineEdit(QStringLiteral("3-5"), box_), "EdtAdrs",
                     QStringLiteral("Адреса поиска"));
    lblAdrs->setBuddy(edtAdrs_);
    btnConnect_ = Named(new QPushButton(QStringLiteral("Открыть порт"), box_), "btnConnect");
    btnFind_ = Named(new QPushButton(QStringLiteral("Искать"), box_), "BtnFind");
    // Stays disabled until ShowConnected reports the port open.
    btnFind_->setEnabled(false);
    btnDel_ = Named(new QPushButton(QStringLiteral("Удалить"), box_), "BtnDel");
    btnAdv_ = Named(new QPushButton(QStringLiteral("Дополнительно"), box_), "BtnAdv");

    auto* grid = new QGridLayout(box_);
    grid->addWidget(cbxPort_, 0, 0);
    grid->addWidget(cbxSpeed_, 0, 1);
    grid->addWidget(btnConnect_, 0, 2);
    grid->addWidget(lblAdrs, 1, 0);
    grid->addWidget(edtAdrs_, 1, 1);
    grid->addWidget(btnFind_, 1, 2);
    grid->addWidget(btnAdv_, 2, 1);
    grid->addWidget(btnDel_, 2, 2);
    grid->setColumnMinimumWidth(1, btnAdv_->sizeHint().width());
    grid->setColumnStretch(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box_);

    // The button acts on the link's last reported state, not on the caption it shows.
    connect(btnConnect_, &QPushButton::clicked, this, [this] {
        if (IsOpen())
            ClosePort();
        else
            OpenPort();
    });
    connect(btnFind_, &QPushButton::clicked, this, [this] { StartSearch(); });
    // The page does not remove itself; the signal's receiver decides.
    connect(btnDel_, &QPushButton::clicked, this, [this] { emit RemoveRequested(this); });
    connect(btnAdv_, &QPushButton::clicked, this, &TPortFrm::ShowAdvanced);
}

int TPortFrm::Number() const {
    return link_->Tag();
}

void TPortFrm::SetNumber(int number) {
    link_->SetTag(number);
    box_->setTitle(QStringLiteral("Порт %1").arg(number));
    box_->setAccessibleName(box_->title());
}

QString TPortFrm::PortName() const {
    return PortPath(cbxPort_->currentText());
}

void TPortFrm::SetPortName(const QString& path) {
    const QString name = PortPath(path);
    int index = cbxPort_->findText(name);
    // A path that is not listed is added as a new item, so a saved port can be restored even when
    // the system does not list it now.
    if (index < 0) {
        cbxPort_->addItem(name);
        index = cbxPort_->count() - 1;
    }
    cbxPort_->setCurrentIndex(index);
}

int TPortFrm::SpeedIndex() const {
    return cbxSpeed_->currentIndex();
}

void TPortFrm::SetSpeedIndex(int index) {
    // Example: a saved index of 7 becomes 3 ("2400"), and -1 becomes 0.
    cbxSpeed_->setCurrentIndex(std::clamp(index, 0, int(Speeds().size()) - 1));
}

QString TPortFrm::AddressText() const {
    return edtAdrs_->text();
}

void TPortFrm::SetAddressText(const QString& text) {
    edtAdrs_->setText(text);
}

bool TPortFrm::IsOpen() const {
    return link_->IsOpen();
}

void TPortFrm::OpenPort() {
    if (IsOpen()) return;
    // The && chain stops at the first setter that returns false, and nothing after it is sent,
    // including SetConnected.
    const bool sent = server_->SetAnswerDelay(kAnswerDelayMs) &&
                      server_->SetLinkType(options_.LinkType) && server_->SetComPort(PortName()) &&
                      server_->SetComSpeed(Speeds().value(SpeedIndex()).toInt()) &&
                      server_->SetMode(0) && server_->SetRetries(options_.Retries) &&
                      server_->SetInterByte(options_.InterByte) && server_->SetParity(2) &&
                      server_->SetOptimalUseFunction(true) && server_->SetConnected(true);
    // Without a server no connection change will come: show the port closed.
    if (!sent) link_->ChangeConnected(false);
}

void TPortFrm::ClosePort() {
    // A refused disconnect brings no connection event, so the closed state is set directly.
    if (!server_->SetConnected(false)) link_->ChangeConnected(false);
}

void TPortFrm::AnswerReceived(QObject*, int qid, int mbAddr, int, const TVariant& value,
                              int result) {
    // Only the device search's QID 0 answers are handled here.
    if (qid != 0) return;
    // The countdown runs before the result test, so failed answers count too. Example: addresses
    // 3-5 give expected_ 3, and the third answer brings it to 0 and re-enables Find if the port is
    // still open.
    if (expected_ > 0 && --expected_ == 0) btnFind_->setEnabled(IsOpen());
    // Only a good answer reports a device.
    if (result != mbcOK) return;
    QString answer;
    try {
        answer = QString::fromStdString(value.ToText());
    } catch (const EVariantError&) {
        answer.clear();  // a name answer that is no text identifies nothing
    }
    emit DeviceAnswered(this, mbAddr, answer);
}

void TPortFrm::ShowConnected(bool connected) {
    // Dropping the count means a late answer cannot decrement it, because of the expected_ > 0
    // test, and cannot touch the Find button.
    expected_ = 0;
    btnFind_->setEnabled(connected);
    // Delete and the settings dialog are offered only while the port is closed; the options take
    // effect at the next OpenPort.
    btnDel_->setEnabled(!connected);
    btnAdv_->setEnabled(!connected);
    btnConnect_->setEnabled(true);
    btnConnect_->setText(connected ? QStringLiteral("Закрыть порт")
                                   : QStringLiteral("Открыть порт"));
    btnConnect_->setAccessibleName(btnConnect_->text());
    WindowLog().ShowStatus(connected ? QStringLiteral("ZRT порт открыт")
                                     : QStringLiteral("ZRT порт закрыт"));
    emit ConnectionChanged(this, connected);
}

bool TPortFrm::StartSearch() {
    // Emitted first, so the receiver forgets this port's devices before any new answer can arrive.
    emit SearchStarting(this);
    // The previous devices' queries end their waits, and their late answers reach nobody.
    link_->CutQueries();
    const TAddressList list = ParseAddresses(edtAdrs_->text());
    expected_ = 0;
    QPalette palette = edtAdrs_->palette();
    // The text turns red on a syntax error, and the page's normal text color comes back once the
    // text parses.
    palette.setColor(QPalette::Text, list.Ok ? this->palette().color(QPalette::Text) : Qt::red);
    edtAdrs_->setPalette(palette);
    if (!list.Ok) return false;
    if (list.Addresses.empty()) return true;  // nothing to ask; the search stays available
    btnFind_->setEnabled(false);
    btnAdv_->setEnabled(false);
    btnDel_->setEnabled(true);
    for (int address : list.Addresses) {
        // Each address is set and then asked for its name under QID 0. The loop stops at the first
        // call the server refuses, so expected_ counts only the requests actually sent.
        if (!server_->SetDeviceAddres(address) || !server_->GetDeviceName(0)) break;
        ++expected_;
    }
    // With no request sent, no answer will count down and re-enable Find, so it is restored here.
    if (expected_ == 0) btnFind_->setEnabled(IsOpen());
    return true;
}

void TPortFrm::ShowAdvanced() {
    TSetConnectForm dialog(this);
    // The dialog edits options_ in place, and they are applied at the next OpenPort.
    dialog.Edit(options_);
}

}  // namespace trelon::wizard
