// The link itself: a device that is unplugged and comes back, and an RS-485 bus on a port
// without modem lines, with libmodbus as the device.
#include "checksum.h"
#include "line_fixture.h"
#include "modbus_slave.h"
#include "transports/rs485_transport.h"

namespace trelon::test {
namespace {

// Exchanges fail while the adapter is gone; when the same device node is back, the
// transport opens it again by itself and goes on.
TEST_F(LineTest, AnUnpluggedPortIsReopenedWhenItComesBack) {
    ASSERT_NO_FATAL_FAILURE(OpenDevice(19200));
    int32_t id = Factory().GetTransport(RS232Props(4, 20000));
    ASSERT_NE(id, kNoID);
    Send(id, {1});
    EXPECT_EQ(DeviceRead(1), TBytes({1}));
    DeviceWrite({2});
    EXPECT_EQ(Answer().Bytes(), TBytes({2}));

    Transport(id)->SetProps(RS232Props(4, 200));  // no long waits while the port is gone
    line_.Unplug(TEnd::A);
    for (int i = 0; i < 2; ++i) {
        Send(id, {3});
        EXPECT_EQ(Answer().Task->DataLen, 0);
    }
    EXPECT_EQ(Count("Ошибка в транспорте " + std::to_string(id) + ": порт " + PortA() + " потерян"),
              1);

    line_.Replug(TEnd::A);
    Transport(id)->SetProps(RS232Props(4, 20000));
    Send(id, {4, 4});
    EXPECT_EQ(DeviceRead(2), TBytes({4, 4}));
    DeviceWrite({5});
    EXPECT_EQ(Answer().Bytes(), TBytes({5}));
    EXPECT_EQ(Count("Транспорт " + std::to_string(id) + ": порт " + PortA() + " открыт снова"), 1);
    EXPECT_EQ(Factory().TransportCount(), 1u);
}

// A port given the longest times is let go at once: the exchange under way ends without
// its result, whether it waits for a silent device or for the end of an answer, and the
// port opens again straight away.
TEST_F(LineTest, ALetGoPortEndsItsExchangeAtOnceAndOpensAgain) {
    ASSERT_NO_FATAL_FAILURE(OpenDevice(19200));
    for (bool answering : {false, true}) {
        SCOPED_TRACE(answering ? "in the gap after an answer" : "waiting for a silent device");
        int32_t id = Factory().GetTransport(RS232Props(4, kMaxAnswerTimeout, kMaxMinGapUnit));
        ASSERT_NE(id, kNoID);
        Send(id, {1});
        EXPECT_EQ(DeviceRead(1), TBytes({1}));
        if (answering) {
            DeviceWrite({2});
            WaitDeviceBytesDelivered();
        }
        Factory().ReleaseTransport(id);
        // Well before the minute, or the 5 s gap, the exchange would otherwise take.
        EXPECT_EQ(Answer().Task->DataLen, 0);
        int32_t again = Factory().GetTransport(RS232Props(4));
        EXPECT_NE(again, kNoID);
        Factory().ReleaseTransport(again);
    }
}

TBytes WithCrc(TBytes frame) {
    uint16_t crc = Crc16(frame);
    frame.push_back(uint8_t(crc & 0xFF));
    frame.push_back(uint8_t(crc >> 8));
    return frame;
}

// A pseudo-terminal has no RTS: the RS-485 transport says so once and works all the same.
TEST_F(LineTest, RS485WorksOnAPortWithoutModemLines) {
    TModbusSlave slave(PortB(), 1);
    ASSERT_TRUE(slave.Connected());
    {
        std::lock_guard lock(slave.Lock());
        slave.Map()->tab_registers[0] = 0x1234;
        slave.Map()->tab_registers[1] = 0x5678;
    }
    int32_t id = Factory().GetTransport(RS485Props(4, 1000, 20));  // a gap of 100 ms
    ASSERT_NE(id, kNoID);
    auto rs485 = std::dynamic_pointer_cast<TRS485Transport>(Transport(id));
    ASSERT_TRUE(rs485);
    EXPECT_EQ(rs485->TxHold(), 3);

    const TBytes expected = WithCrc({1, 3, 4, 0x12, 0x34, 0x56, 0x78});
    for (int i = 0; i < 2; ++i) {
        Send(id, WithCrc({1, 3, 0, 0, 0, 2}));
        EXPECT_EQ(Answer().Bytes(), expected);
    }
    EXPECT_EQ(Count("Создание транспорта RS485 (ID = " + std::to_string(id) + ")"), 1);
    EXPECT_EQ(Count("не управляет линией RTS"), 1);
}

}  // namespace
}  // namespace trelon::test
