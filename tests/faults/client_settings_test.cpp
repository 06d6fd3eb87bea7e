// A client's absurd settings: values out of range are refused and change nothing, and at the
// longest times a port may be given it holds nobody else: other clients are served, the
// port opens again the moment it is let go, and SIGTERM still ends the server in order.
#include <QDBusError>

#include <climits>
#include <csignal>

#include "fault_rig.h"
#include "log/log_format.h"
#include "log_text.h"
#include "modbus_codes.h"

namespace trelon::test {
namespace {

using namespace std::chrono_literals;

QVariant WordType() {
    return ToArg(TVariant::OfInt(vtByte, dtUnsignedWord));
}

class ClientSettings : public TFaultRig {
  protected:
    // A client on its own port at the longest answer time-out and gap unit, with one read
    // under way: the device stays silent, or answers (then the gap holds the exchange).
    std::unique_ptr<TMBClient> HoldPort(TPort& port, bool answering, const QString& name) {
        port.Slave.Silent(!answering);
        auto c = std::make_unique<TMBClient>(bus_->Connect(name));
        c->Set("ComPort", QString::fromStdString(port.Path()));
        c->Set("ComSpeed", kSpeed);
        c->Set("Retries", 1);
        c->Set("AnswerDelay", 60000);
        c->Set("InterByte", 1000);
        c->Set("Connected", true);
        EXPECT_TRUE(c->Get("Connected").toBool());
        c->Call("ReadHoldRegs", {1, 0, 0, WordType(), 1});
        const TDirection waitFor = answering ? TDirection::BtoA : TDirection::AtoB;
        EXPECT_TRUE(port.Line.WaitFrame(waitFor, 10s)) << "the exchange did not start";
        return c;
    }
};

TEST_F(ClientSettings, ValuesOutOfRangeAreRefusedAndChangeNothing) {
    struct TCase {
        const char* Property;
        int Value;
        bool Taken;
    };
    const TCase cases[] = {
        {"DeviceAddres", 256, false}, {"DeviceAddres", -1, false},
        {"DeviceAddres", 248, false}, {"DeviceAddres", 0, true},
        {"DeviceAddres", 247, true},  {"AnswerDelay", INT_MAX, false},
        {"AnswerDelay", -1, false},   {"AnswerDelay", 60001, false},
        {"AnswerDelay", 60000, true}, {"InterByte", INT_MAX, false},
        {"InterByte", -1, false},     {"InterByte", 1001, false},
        {"InterByte", 1000, true},
    };
    TRigClient rig(bus_->Connect("client"), *port1_, 1);
    TMBClient& c = rig.Client;
    for (bool connected : {true, false}) {
        c.Set("Connected", connected);
        for (const TCase& k : cases) {
            const int before = c.Get(k.Property).toInt();
            QString error;
            try {
                c.Set(k.Property, k.Value);
            } catch (const TBusError& e) {
                error = e.Name();
            }
            EXPECT_EQ(error.isEmpty(), k.Taken) << k.Property << " " << k.Value;
            if (!k.Taken) {
                EXPECT_EQ(error, QDBusError::errorString(QDBusError::InvalidArgs));
            }
            EXPECT_EQ(c.Get(k.Property).toInt(), k.Taken ? k.Value : before)
                << k.Property << " " << k.Value;
        }
        c.Set("AnswerDelay", kAnswerDelayMs);
        c.Set("InterByte", 0);
        c.Set("DeviceAddres", kDeviceAddress);
    }
    // The refused address 256 did not become a broadcast: requests still go to address 1.
    c.Set("Connected", true);
    try {
        c.Set("DeviceAddres", 256);
    } catch (const TBusError&) {
    }
    const int requestsBefore = port1_->Slave.Requests();
    std::optional<TExchange> e = rig.Fresh(77);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Result, mbcOK);
    EXPECT_EQ(e->Address, kDeviceAddress);
    EXPECT_EQ(port1_->Slave.Requests(), requestsBefore + 1);
}

TEST_F(ClientSettings, APortHeldAtTheLongestTimesStopsNobodyAndOpensAgainWhenLetGo) {
    for (bool answering : {false, true}) {
        SCOPED_TRACE(answering ? "device answering, long gap" : "device silent, long time-out");
        TPort own(dir_, answering ? "port4" : "port3");
        std::unique_ptr<TMBClient> holder = HoldPort(own, answering, "holder");

        // Another port is served meanwhile.
        TRigClient other(bus_->Connect("other"), *port1_, 1);
        std::optional<TExchange> e = other.Fresh(5);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Result, mbcOK);

        // Let go (the holder leaves the bus with its read under way): the port is free for
        // the next client at its first try, and serves it.
        holder.reset();
        own.Slave.Silent(false);
        TRigClient next(bus_->Connect("next"), own, 1);
        std::optional<TExchange> read = next.Fresh(6);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Result, mbcOK);
    }
}

TEST_F(ClientSettings, SigtermEndsTheServerInOrderWhileAPortIsHeld) {
    TPort own(dir_, "port3");
    std::unique_ptr<TMBClient> holder = HoldPort(own, false, "holder");
    const uint pid = ServerPid();
    ASSERT_NE(pid, 0u);
    ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
    // Well inside the minute the read would still wait, and in order: the log is closed.
    EXPECT_TRUE(WaitUntil([&] { return ::kill(pid_t(pid), 0) != 0; }, 20000));
    EXPECT_NE(ReadLogFolder(dir_ / "Logs").find(kCloseBanner), std::string::npos);
}

}  // namespace
}  // namespace trelon::test
