// The server's own Modbus master reading a register over a modem call: the transport found
// by kind through the factory, the request framed, sent, answered and decoded.
#include <modbus.h>

#include "mb_enums.h"
#include "modbus_master.h"
#include "modbus_replier.h"
#include "modem_fixture.h"

namespace trelon::test {
namespace {

using namespace std::chrono_literals;

// Props and task descriptions are arrays of variants, the shape the factory and the master take.
TVariant Arr(std::vector<TVariant> items) {
    return TVariant::Array(vtVariant, std::move(items));
}

TEST_F(ModemTest, TheModbusMasterReadsARegisterOverTheCall) {
    rig::TModbusReplier replier;
    // No coils or inputs, eight holding registers; register 5 is given a value the read must bring
    // back.
    modbus_mapping_t* map = modbus_mapping_new(0, 0, 8, 0);
    ASSERT_NE(map, nullptr);
    map->tab_registers[5] = 4321;
    modem_->With([&](modem::THayesEngine& e) {
        // Once the call is online, every frame reaching the modem is answered by the libmodbus
        // replier from map.
        e.SetDataHandler([&](std::span<const uint8_t> frame) { return replier.Reply(frame, map); });
    });
    int32_t transportID = Connect({});
    ASSERT_NE(transportID, kNoID);

    RegisterModbusMaster(Factory());
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<TVariant> results;
    // Address 1, RTU, retries 1.
    int32_t masterID =
        Factory().CreateMaster(Arr({0, 1, 0, 0, 1, false, false}), [&](const TVariant& result) {
            // results is shared with the thread waiting below, so each push and its notify happen
            // under the mutex.
            std::lock_guard lock(mutex);
            results.push_back(result);
            cv.notify_all();
        });
    std::shared_ptr<TBaseMaster> master = Factory().FindMaster(masterID);
    ASSERT_TRUE(master);
    master->SetTransportID(transportID);
    // The 77 travels with the task and comes back in r[1]; register 5, count 1.
    master->AddTask(
        Arr({int32_t(TRequestKind::ReadHoldRegs), 77, 0, 5, int32_t(dtUnsignedWord), 1}));
    {
        std::unique_lock lock(mutex);
        // The predicate also covers a result that arrives before the wait starts.
        ASSERT_TRUE(cv.wait_for(lock, 20s, [&] { return !results.empty(); }));
    }
    const std::vector<TVariant>& r = results.front().Items();
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[1].ToInt(), 77);
    EXPECT_EQ(r[3].ToInt(), 3);
    // r[4] is the value read from register 5 and r[5] is the result code.
    EXPECT_EQ(r[4].ToInt(), 4321);
    EXPECT_EQ(r[5].ToInt(), int32_t(mbcOK));
    Factory().FreeMaster(masterID);
    Release(transportID);
    // map is freed only after the release, because the data handler reads it for any frame that
    // arrives before the hang-up.
    modbus_mapping_free(map);
}

}  // namespace
}  // namespace trelon::test
