// MBComMaster from end to end: a bus client, the real server, a virtual serial line paced
// at its speed, and libmodbus as the device on the far end.
#include <gtest/gtest.h>
#include <QProcess>

#include <cmath>
#include <sstream>

#include "log_text.h"
#include "mb_client.h"
#include "modbus_codes.h"
#include "modbus_slave.h"
#include "private_bus.h"
#include "server_run.h"
#include "tolerant_settings.h"
#include "virtual_line.h"

namespace trelon::test {
namespace {

// Bus address of the libmodbus device. The client is configured with it, and answers are checked
// to come from it.
constexpr int kSlave = 1;

QVariant Arg(const TVariant& v) {
    return ToArg(v);
}
// Wraps a data type code as a byte variant, the form the read calls take for their type argument.
QVariant Type(int code) {
    return Arg(TVariant::OfInt(vtByte, code));
}

class MBComMasterEndToEnd : public ::testing::Test {
  protected:
    // Order matters. The slave opens end B of the line before the server starts. The client is
    // then configured with end A and must report Connected, or the test stops.
    void SetUp() override {
        RegisterWireTypes();
        bus_ = std::make_unique<TPrivateBus>(QString());
        TLineOptions options;
        options.Directory = server_.Dir();
        options.NameA = "server";
        options.NameB = "device";
        line_ = std::make_unique<TVirtualLine>(options);
        slave_ = std::make_unique<TModbusSlave>(line_->Path(TEnd::B).string(), kSlave);
        ASSERT_TRUE(slave_->Connected());
        ASSERT_TRUE(server_.Start(*bus_));
        client_ = std::make_unique<TMBClient>(bus_->Connect("client"));
        Configure(*client_);
        client_->Set("Connected", true);
        ASSERT_TRUE(client_->Get("Connected").toBool());
    }
    void TearDown() override {
        // Teardown runs in the reverse order of SetUp: the client goes first, then the server is
        // finished, and only then are the slave, the line and the bus removed.
        client_.reset();
        server_.Finish();
        slave_.reset();
        line_.reset();
        bus_.reset();
    }
    // Fills in the settings a client needs to reach the device over end A at 19200 baud, with the
    // tolerant retry count and answer delay.
    void Configure(TMBClient& c) {
        c.Set("ComPort", QString::fromStdString(line_->Path(TEnd::A).string()));
        c.Set("ComSpeed", 19200);
        c.Set("DeviceAddres", kSlave);
        c.Set("Retries", kTolerantRetries);
        c.Set("AnswerDelay", kTolerantAnswerDelayMs);
    }
    std::string Log() { return ReadLogFolder(server_.LogDir()); }
    // Takes the OnExchange for this QID from the client. If none arrives, the test fails and a
    // record with -1 fields is returned, so the caller's checks fail instead of crashing.
    TExchange Exchange(int qid) {
        std::optional<TExchange> e = client_->Next(qid);
        EXPECT_TRUE(e.has_value()) << "no OnExchange for QID " << qid;
        return e.value_or(TExchange{qid, -1, -1, {}, -1});
    }

    // First member: its folder goes last.
    TServerRun server_{"e2e", std::string(kWideGapSettings) + "[LogKeeper]\nKeepLog=1\n"};
    std::unique_ptr<TPrivateBus> bus_;
    std::unique_ptr<TVirtualLine> line_;
    std::unique_ptr<TModbusSlave> slave_;
    std::unique_ptr<TMBClient> client_;
};

// Each case writes one value at register 10 and reads it back as the same type. QIDs rise from 101
// by one per call, so each result is matched to its own request.
TEST_F(MBComMasterEndToEnd, RegistersOfEveryTypeAreWrittenAndReadBack) {
    struct {
        int Type;
        TVariant Value;  // written at register 10, read back
    } cases[] = {
        {dtSignedWord, TVariant::OfInt(vtSmallint, -1234)},
        {dtUnsignedWord, TVariant::OfInt(vtWord, 65000)},
        {dtSignedDoubleWord, TVariant(-123456789)},
        {dtUnsignedDoubleWord, TVariant::OfUInt(vtLongWord, 4000000000u)},
        {dtSingle, TVariant::Single(3.25f)},
        {dtSignedByte, TVariant::OfInt(vtShortInt, -5)},
        {dtUnsignedByte, TVariant::OfInt(vtByte, 200)},
    };
    int qid = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value.Debug());
        client_->Call("WriteHoldRegs", {++qid, 0, 10, Arg(c.Value)});
        TExchange w = Exchange(qid);
        EXPECT_EQ(w.Result, mbcOK);
        // One register (a word, or a byte with AdjustToWord) with OptimalUseFunction goes as
        // function 6, the rest as 16.
        const bool oneRegister = c.Type == dtSignedWord || c.Type == dtUnsignedWord ||
                                 c.Type == dtSignedByte || c.Type == dtUnsignedByte;
        EXPECT_EQ(w.Function, oneRegister ? 6 : 16);
        client_->Call("ReadHoldRegs", {++qid, 0, 10, Type(c.Type), 1});
        TExchange r = Exchange(qid);
        EXPECT_EQ(r.Result, mbcOK);
        EXPECT_EQ(r.Function, 3);
        EXPECT_EQ(r.Address, kSlave);
        // Values are compared as doubles, so every integer width and the single compare alike;
        // 3.25 is exact in a float.
        EXPECT_EQ(r.Value.ToDouble(), c.Value.ToDouble()) << r.Value.Debug();
    }
    // An array of two singles, and input registers the device holds.
    client_->Call("WriteHoldRegs",
                  {++qid, 0, 20,
                   Arg(TVariant::Array(vtSingle, {TVariant::Single(1.5f), TVariant::Single(-2)}))});
    EXPECT_EQ(Exchange(qid).Result, mbcOK);
    // Two singles were written from register 20, and two are read back; the second must come back
    // as -2.
    client_->Call("ReadHoldRegs", {++qid, 0, 20, Type(dtSingle), 2});
    TExchange two = Exchange(qid);
    ASSERT_EQ(two.Result, mbcOK);
    ASSERT_TRUE(two.Value.IsArray());
    EXPECT_EQ(two.Value[1].ToDouble(), -2.0);
    {
        // The slave's register map is changed under its lock. Input register 5 is then read with
        // function 4.
        std::lock_guard lock(slave_->Lock());
        slave_->Map()->tab_input_registers[5] = 0x1234;
    }
    client_->Call("ReadInputRegs", {++qid, 0, 5, Type(dtUnsignedWord), 1});
    TExchange in = Exchange(qid);
    EXPECT_EQ(in.Function, 4);
    EXPECT_EQ(in.Value.ToInt(), 0x1234);
}

TEST_F(MBComMasterEndToEnd, BitsDeviceNameDiagnosticsAndRawExchange) {
    client_->Call("WriteHoldBins", {1, 0, 3, Arg(TVariant(true))});
    // Standard Modbus function codes: 5 writes one coil, 15 writes several, 1 reads coils, 2 reads
    // discrete inputs, 17 reports the device's name and 8 is diagnostics.
    EXPECT_EQ(Exchange(1).Function, 5);
    client_->Call(
        "WriteHoldBins",
        {2, 0, 8,
         Arg(TVariant::Array(vtBoolean, {TVariant(true), TVariant(false), TVariant(true)}))});
    EXPECT_EQ(Exchange(2).Function, 15);
    // Three coils are read from address 8, where true, false, true were written.
    client_->Call("ReadHoldBins", {3, 0, 8, 3});
    TExchange bits = Exchange(3);
    ASSERT_EQ(bits.Result, mbcOK);
    EXPECT_EQ(bits.Function, 1);
    EXPECT_TRUE(bits.Value[0].ToBool());
    EXPECT_FALSE(bits.Value[1].ToBool());
    {
        std::lock_guard lock(slave_->Lock());
        slave_->Map()->tab_input_bits[4] = 1;
    }
    client_->Call("ReadInputBins", {4, 0, 4, 1});
    TExchange input = Exchange(4);
    EXPECT_EQ(input.Function, 2);
    EXPECT_TRUE(input.Value.ToBool());

    client_->Call("GetDeviceName", {5});
    TExchange name = Exchange(5);
    EXPECT_EQ(name.Result, mbcOK);
    EXPECT_EQ(name.Function, 17);
    EXPECT_NE(name.Value.ToText().find("LMB"), std::string::npos) << name.Value.Debug();

    // Raw exchange with function 17 and an empty byte payload. The answer comes back as a byte
    // array longer than three bytes.
    client_->Call("Exchange",
                  {7, kSlave, 17, 0, 0, 0, Arg(TVariant::Array(vtByte, std::vector<TVariant>{}))});
    TExchange raw = Exchange(7);
    EXPECT_EQ(raw.Result, mbcOK);
    EXPECT_TRUE(raw.Value.IsArray());
    EXPECT_GT(raw.Value.Size(), 3u);

    // libmodbus does not know diagnostics and leaves them unanswered, and is
    // confused for a while after one: this comes last, tried once.
    client_->Set("Retries", 1);
    client_->Call("TestDevice", {6});
    TExchange diag = Exchange(6);
    EXPECT_EQ(diag.Function, 8);
    EXPECT_EQ(diag.Result, mbcNoAnswer);
}

// QID 50 repeats every 300 ms; three results are taken. Request 51 is queued after FreeTask, and
// once its result is in, the list is cleared. The results of 52 and 53 that follow must come with
// no further result for 50.
TEST_F(MBComMasterEndToEnd, PeriodicReadRepeatsUntilFreeTask) {
    client_->Call("ReadHoldRegs", {50, 300, 0, Type(dtUnsignedWord), 1});
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Exchange(50).Result, mbcOK);
    client_->Call("FreeTask", {50});
    // Whatever was on its way arrives before the answer to a request made afterwards.
    client_->Call("ReadHoldRegs", {51, 0, 0, Type(dtUnsignedWord), 1});
    Exchange(51);
    client_->Exchanges.clear();
    client_->Call("ReadHoldRegs", {52, 0, 0, Type(dtUnsignedWord), 1});
    Exchange(52);
    client_->Call("ReadHoldRegs", {53, 0, 0, Type(dtUnsignedWord), 1});
    Exchange(53);
    for (const TExchange& e : client_->Exchanges) EXPECT_NE(e.QID, 50);
}

TEST_F(MBComMasterEndToEnd, TheLogHoldsEveryRequestAndAnswer) {
    // Two signed words from 0x6B give the request 01 03 00 6B 00 02: address 1, function 3, start
    // 0x006B, count 2, followed by its CRC. The answer begins 01 03 04 with four zero bytes,
    // because the registers were never written.
    client_->Call("ReadHoldRegs", {9, 0, 0x6B, Type(dtSignedWord), 2});
    ASSERT_EQ(Exchange(9).Result, mbcOK);
    client_.reset();
    // The log is read only after the server has stopped.
    server_.Stop();  // the log keeper writes everything before it ends
    const std::string log = Log();
    EXPECT_NE(log.find("01 03 00 6B 00 02 B5 D7"), std::string::npos) << log;
    EXPECT_NE(log.find("01 03 04 00 00 00 00"), std::string::npos) << log;
    // The log must record both the creation and the removal of the RS232 transport.
    EXPECT_NE(log.find("Создание транспорта RS232"), std::string::npos);
    EXPECT_NE(log.find("Удаление транспорта RS232"), std::string::npos);
}

TEST_F(MBComMasterEndToEnd, FaultsOnTheLineBecomeResultCodes) {
    // With two retries and a silent device, the request reaches the slave once per attempt, and
    // the result is no answer.
    client_->Set("Retries", 2);
    slave_->Silent(true);
    const int before = slave_->Requests();
    client_->Call("ReadHoldRegs", {1, 0, 0, Type(dtSignedWord), 1});
    EXPECT_EQ(Exchange(1).Result, mbcNoAnswer);
    EXPECT_EQ(slave_->Requests() - before, 2);  // one per attempt
    slave_->Silent(false);

    client_->Set("Retries", 1);
    // The device's next answer is altered on its way back to the server, and the master reports a
    // checksum error.
    line_->CorruptNextFrame(TDirection::BtoA, 3, 0x01);
    client_->Call("ReadHoldRegs", {2, 0, 0, Type(dtSignedWord), 1});
    EXPECT_EQ(Exchange(2).Result, mbcCheckSumError);

    // With the line cut, the request gets no answer. Once the line is restored and the tolerant
    // retries are set again, a read succeeds.
    line_->Cut();
    client_->Call("ReadHoldRegs", {3, 0, 0, Type(dtSignedWord), 1});
    EXPECT_EQ(Exchange(3).Result, mbcNoAnswer);
    line_->Restore();
    client_->Set("Retries", kTolerantRetries);
    client_->Call("ReadHoldRegs", {4, 0, 0, Type(dtSignedWord), 1});
    EXPECT_EQ(Exchange(4).Result, mbcOK);
}

// After the client disconnects, the test waits for the false Connected event. A read is then
// answered without touching the line: result 18, with function 3 still reported.
TEST_F(MBComMasterEndToEnd, RequestsWhileNotConnectedAreAnsweredAtOnce) {
    client_->Set("Connected", false);
    ASSERT_TRUE(WaitUntil([&] { return !client_->ConnectedEvents.empty(); }));
    EXPECT_FALSE(client_->ConnectedEvents.back());
    client_->Call("ReadHoldRegs", {8, 0, 0, Type(dtSignedWord), 1});
    TExchange e = Exchange(8);
    EXPECT_EQ(e.Result, 18);
    EXPECT_EQ(e.Function, 3);
}

TEST_F(MBComMasterEndToEnd, AKilledClientsMasterAndPortAreReleased) {
    client_.reset();  // the port is now the killed client's alone
    QProcess holder;
    holder.start("/usr/bin/python3", {QString(TRELON_TEST_SOURCE_DIR) + "/support/queued_client.py",
                                      QString::fromStdString(line_->Path(TEnd::A).string())});
    QByteArray out;
    // Waits until the helper process has either printed "ready" or exited. Only the first of these
    // lets the test go on.
    ASSERT_TRUE(WaitUntil([&] {
        out += holder.readAllStandardOutput();
        return holder.state() == QProcess::NotRunning || out.contains("ready");
    }));
    ASSERT_TRUE(out.contains("ready")) << holder.readAllStandardError().toStdString();
    holder.kill();
    holder.waitForFinished();
    // After the helper is killed, the log must show the transport removed. A new client can then
    // open the same port at another speed, 9600, which shows the port was released.
    ASSERT_TRUE(
        WaitUntil([&] { return Log().find("Удаление транспорта RS232") != std::string::npos; }));
    // The port is free again: another speed opens it.
    TMBClient again(bus_->Connect("again"));
    Configure(again);
    again.Set("ComSpeed", 9600);
    again.Set("Connected", true);
    EXPECT_TRUE(again.Get("Connected").toBool());
}

}  // namespace
}  // namespace trelon::test
