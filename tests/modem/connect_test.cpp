// Connecting, exchanging, losing the carrier and hanging up against the modem substitute.
#include <modbus.h>

#include "checksum.h"
#include "modbus_replier.h"
#include "modem_fixture.h"
#include "transports/modem/modem_transport.h"

namespace trelon::test {
namespace {

using namespace std::chrono_literals;
using TCommands = std::vector<std::string>;

struct TConnectCase {
    const char* Name;
    TDialSettings Dial;
    std::deque<std::string> DialResults;
    std::string Refused;
    std::vector<int32_t> States;
    TCommands Commands;
    const char* ErrorText;  // an error record expected, if any
    int ErrorCount;         // how many times
    std::string Banner;     // in front of the first reply
};

// Each step announced in order, the commands the modem heard ("&D2" has no "AT" and is not
// taken as a command; "+++" in command mode is not either), the result (1 or 0) last.
TEST_F(ModemTest, ConnectSequences) {
    const TConnectCase cases[] = {
        {"answers at once",
         {},
         {},
         "",
         {16, 5, 6, 15, 1},
         {"AT E0 V1", "AT&K0", "ATDT123"},
         nullptr,
         0,
         ""},
        {"busy, then connects",
         {"ATZ", false, 3},
         {"BUSY"},
         "",
         {16, 5, 6, 10, 6, 15, 1},
         {"ATZ", "AT E0 V1", "AT&K0", "ATDT123", "ATH0", "ATDT123"},
         "Ошибка при наборе номера: BUSY",
         1,
         ""},
        {"no dial tone on every attempt",
         {"", false, 2},
         {"NO DIALTONE", "NO DIALTONE"},
         "",
         {16, 5, 6, 9, 6, 9, 15, 0},
         {"AT E0 V1", "AT&K0", "ATDT123", "ATH0", "ATDT123", "ATH0"},
         "Ошибка при наборе номера: NO DIALTONE",
         2,
         ""},
        {"initialisation refused",
         {"ATZ"},
         {},
         "ATZ",
         {16, 5, 4, 15, 0},
         {"ATZ"},
         "Ошибка инициализаци модема",
         1,
         ""},
        {"pulse dial answered with CARRIER",
         {"", true},
         {"CARRIER 2400"},
         "",
         {16, 5, 6, 15, 1},
         {"AT E0 V1", "AT&K0", "ATDP123"},
         nullptr,
         0,
         ""},
        {"no dial attempts",
         {"", false, 0},
         {},
         "",
         {16, 5, 15, 0},
         {"AT E0 V1", "AT&K0"},
         nullptr,
         0,
         ""},
        {"a banner longer than an answer before the first reply",
         {},
         {},
         "",
         {16, 5, 6, 15, 1},
         {"AT E0 V1", "AT&K0", "ATDT123"},
         nullptr,
         0,
         std::string(700, '~')},
    };
    for (const TConnectCase& c : cases) {
        SCOPED_TRACE(c.Name);
        NewModem();
        modem_->With([&](modem::THayesEngine& e) {
            e.SetDialResults(c.DialResults);
            e.SetRefused(c.Refused);
            e.SetBanner(c.Banner);
        });
        int before = c.ErrorText ? Count(c.ErrorText) : 0;
        int32_t id = Connect(c.Dial);
        EXPECT_EQ(states_.States(), c.States);
        EXPECT_EQ(Commands(), c.Commands);
        if (c.ErrorText) {
            EXPECT_EQ(Count(c.ErrorText) - before, c.ErrorCount);
        }
        EXPECT_EQ(id != kNoID, c.States.back() == 1);
        if (id != kNoID) Release(id);
        EXPECT_EQ(Factory().TransportCount(), 0u);
    }
}

// An abort during the pause between dial attempts ends the connect at once: hang-up,
// state 15, failure, and no second dial.
TEST_F(ModemTest, AbortInThePauseEndsTheConnect) {
    modem_->With([](modem::THayesEngine& e) { e.SetDialResults({"BUSY"}); });
    states_.Clear();
    Factory().ConnectTransport(&states_, ModemProps({"", false, 3, 30}));
    ASSERT_TRUE(states_.WaitState(10));
    ASSERT_TRUE(WaitLastCommand("ATH0"));
    auto abortAt = TClock::now();
    Factory().AbortConnect();
    ASSERT_TRUE(states_.WaitFinished());
    // Well inside the 30 s pause (the hang-up takes about 3.5 s).
    EXPECT_LT(TClock::now() - abortAt, 15s);
    EXPECT_EQ(states_.States(), (std::vector<int32_t>{16, 5, 6, 10, 15, 0}));
    TCommands commands = Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "ATDT123"), 1);
    EXPECT_EQ(states_.ListenedTransportID(), kNoID);
    EXPECT_EQ(Count("TModemTransport.Connect on EAbort"), 1);
    EXPECT_EQ(Factory().TransportCount(), 0u);
}

// An abort is kept for the rest of the connect: one that lands while a command whose result
// is ignored ("AT&K0") is waited for still ends the connect, with nothing dialled.
TEST_F(ModemTest, AnAbortDuringTheInitialisationIsNotLost) {
    modem_->With([](modem::THayesEngine& e) { e.SetIgnored("AT&K"); });
    states_.Clear();
    Factory().ConnectTransport(&states_, ModemProps({"", false, 1, 0, 40}));
    // The transport waits a second for the ignored command's result, another for "&D2".
    ASSERT_TRUE(WaitLastCommand("AT&K0"));
    Factory().AbortConnect();
    ASSERT_TRUE(states_.WaitFinished());
    EXPECT_EQ(states_.States(), (std::vector<int32_t>{16, 5, 15, 0}));
    EXPECT_EQ(Commands(), (TCommands{"AT E0 V1", "AT&K0"}));
    EXPECT_EQ(Count("TModemTransport.Connect on EAbort"), 1);
}

// The modem pauses inside every result word for longer than the silence that ends a reply:
// the words are still found, and the connect goes as with unbroken replies.
TEST_F(ModemTest, AResultWordSplitByAPauseIsFound) {
    modem_->With([](modem::THayesEngine& e) {
        e.SetWordPause(200ms);
        e.SetDialResults({"BUSY"});
    });
    int32_t id = Connect({"ATZ", false, 2});
    EXPECT_EQ(states_.States(), (std::vector<int32_t>{16, 5, 6, 10, 6, 15, 1}));
    ASSERT_NE(id, kNoID);
    Release(id);
}

TBytes WithCrc(TBytes frame) {
    uint16_t crc = Crc16(frame);
    frame.push_back(uint8_t(crc & 0xFF));
    frame.push_back(uint8_t(crc >> 8));
    return frame;
}

// A register read over the call from libmodbus behind the modem; letting the transport go
// hangs up with "+++" inside a second of silence (so it never reaches the device), then ATH0.
TEST_F(ModemTest, ReadsARegisterOverTheCallAndHangsUpWithAGuardedEscape) {
    rig::TModbusReplier replier;
    modbus_mapping_t* map = modbus_mapping_new(0, 0, 4, 0);
    ASSERT_NE(map, nullptr);
    map->tab_registers[2] = 0xBEEF;
    modem_->With([&](modem::THayesEngine& e) {
        e.SetDataHandler([&](std::span<const uint8_t> frame) { return replier.Reply(frame, map); });
    });
    int32_t id = Connect({});
    ASSERT_NE(id, kNoID);
    TBytes request = WithCrc({0x01, 0x03, 0x00, 0x02, 0x00, 0x01});
    Send(id, request);
    EXPECT_EQ(Answer().Bytes(), WithCrc({0x01, 0x03, 0x02, 0xBE, 0xEF}));

    Release(id);
    TCommands commands = Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(TCommands(commands.end() - 2, commands.end()), (TCommands{"+++", "ATH0"}));
    modem_->With([&](modem::THayesEngine& e) {
        EXPECT_FALSE(e.Online());
        EXPECT_EQ(e.Data(), request);  // nothing of the hang-up went to the device
    });
    EXPECT_EQ(Count("TModemTransport.Drop Leave"), 1);
    modbus_mapping_free(map);
}

// The remote end hangs up while the line is idle: state 8 once, though nothing was being
// exchanged; the exchanges that follow fail.
TEST_F(ModemTest, IdleCarrierLossIsAnnouncedOnce) {
    int32_t id = Connect({});
    ASSERT_NE(id, kNoID);
    modem_->DropCarrier();
    ASSERT_TRUE(states_.WaitState(8));
    Send(id, WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x01}));
    EXPECT_EQ(Answer().Task->DataLen, 0);
    Factory().WaitIdle();
    EXPECT_EQ(states_.CountOf(8), 1);
    EXPECT_EQ(states_.States().back(), 8);
}

// "NO CARRIER" that came on the idle line before the watch looked: the next request sees it
// before it purges the line (state 8 once, the exchange fails) rather than sending it into a
// modem with no call.
TEST_F(ModemTest, CarrierLossWaitingBeforeARequestIsSeen) {
    // The watch looks once an hour here: only the request can see the loss.
    Factory().RegisterTransportKind(
        tkModem, [this] { return std::make_shared<TModemTransport>(comSettings_, 3'600'000); });
    int32_t id = Connect({});
    ASSERT_NE(id, kNoID);
    modem_->DropCarrier();
    for (;;) {
        std::optional<TFrameRecord> frame = line_.WaitFrame(TDirection::BtoA, 20s);
        ASSERT_TRUE(frame) << "the modem's report did not pass";
        if (std::string(frame->Bytes.begin(), frame->Bytes.end()).find("NO CARRIER") !=
            std::string::npos)
            break;
    }
    Send(id, WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x01}));
    EXPECT_EQ(Answer().Task->DataLen, 0);
    ASSERT_TRUE(states_.WaitState(8));
    Factory().WaitIdle();
    EXPECT_EQ(states_.CountOf(8), 1);
}

// "NO CARRIER" in the middle of an answer: state 8, and the answer is thrown away.
TEST_F(ModemTest, CarrierLossInsideAnAnswerDropsTheAnswer) {
    modem_->With([](modem::THayesEngine& e) {
        e.SetDataHandler([](std::span<const uint8_t>) {
            std::string text = "\x01\x03\r\nNO CARRIER\r\n";
            return TBytes(text.begin(), text.end());
        });
    });
    int32_t id = Connect({});
    ASSERT_NE(id, kNoID);
    Send(id, {0x01, 0x03});
    EXPECT_EQ(Answer().Task->DataLen, 0);
    ASSERT_TRUE(states_.WaitState(8));
    Factory().WaitIdle();
    EXPECT_EQ(states_.CountOf(8), 1);
}

}  // namespace
}  // namespace trelon::test
