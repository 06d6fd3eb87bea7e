// AnyMaster's link against the factory and a real Modbus master: creation by the first
// props, refusals with their texts, requests ignored until a transport is given, result 18
// while the transport is gone, in-place waits and silence after closing.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>

#include "any_master_link.h"
#include "link_fixture.h"

namespace trelon::test {
namespace {

using namespace std::chrono;

TVariant MasterProps(int kind) {
    return TVariant::Array(vtVariant, {TVariant(kind), TVariant(1), TVariant(0), TVariant(0),
                                       TVariant(1), TVariant(true), TVariant(true)});
}
// ReadHoldRegs of one unsigned word at register 0.
TVariant ReadRequest(int qid) {
    return TVariant::Array(vtVariant, {TVariant(2), TVariant(qid), TVariant(0), TVariant(0),
                                       TVariant(18), TVariant(1)});
}

class MasterLinkTest : public LinkTest {
  protected:
    MasterLinkTest()
        : link_([this](const TVariant& r) {
              std::lock_guard lock(mutex_);
              results_.push_back(r);
              cv_.notify_all();
          }) {}
    std::vector<TVariant> WaitResults(size_t n) {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, seconds(30), [&] { return results_.size() >= n; });
        return results_;
    }
    static std::string Failure(const std::function<void()>& call) {
        try {
            call();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no error";
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<TVariant> results_;
    TAnyMasterLink link_;
};

TEST_F(MasterLinkTest, FirstPropsCreateTheMasterAndOnlyModbusIsAccepted) {
    EXPECT_EQ(link_.MasterID(), kNoID);
    EXPECT_EQ(Failure([&] { link_.SetProps(MasterProps(1)); }),
              "TServerFactory.NewMaster: Result = nil");
    EXPECT_EQ(link_.MasterID(), kNoID);
    link_.SetProps(MasterProps(0));
    const int32_t id = link_.MasterID();
    EXPECT_NE(id, kNoID);
    link_.SetProps(MasterProps(0));  // goes to the same master
    EXPECT_EQ(link_.MasterID(), id);
    EXPECT_EQ(Factory().MasterCount(), 1u);
}

TEST_F(MasterLinkTest, CallsWithoutAMasterFailWithTheirTexts) {
    EXPECT_EQ(Failure([&] { link_.SetTransportID(5); }),
              "mi in TAnyMaster.SetTransportID() is nil");
    EXPECT_EQ(link_.TransportID(), 5);  // kept all the same
    EXPECT_EQ(Failure([&] { link_.AddTask(ReadRequest(1)); }), "mi in TAnyMaster.AddTask() is nil");
    // The master goes behind the link's back.
    link_.SetProps(MasterProps(0));
    Factory().FreeMaster(link_.MasterID());
    Factory().WaitIdle();
    EXPECT_EQ(Failure([&] { link_.SetProps(MasterProps(0)); }),
              "mi in TAnyMaster.SetProps() is nil");
    EXPECT_EQ(Failure([&] { link_.FreeTask(1); }), "mi in TAnyMaster.FreeTask() is nil");
}

TEST_F(MasterLinkTest, UnboundRequestsAreIgnoredAndAnInplaceOneReturnsEmptyAtOnce) {
    link_.SetProps(MasterProps(0));
    link_.AddTask(ReadRequest(1));
    link_.FreeTask(1);
    link_.FreeAllTasks();
    const auto start = steady_clock::now();
    EXPECT_TRUE(link_.AddInplaceTask(ReadRequest(2), 10'000).IsEmpty());
    EXPECT_LT(steady_clock::now() - start, seconds(5));
    Factory().WaitIdle();
    EXPECT_TRUE(results_.empty());
}

TEST_F(MasterLinkTest, WithItsTransportGoneEveryRequestEndsWith18) {
    link_.SetProps(MasterProps(0));
    const int32_t gone = Factory().GetTransport(Props(kOpensAtOnce, "ttyF"));
    Factory().ReleaseTransport(gone);
    link_.SetTransportID(gone);
    link_.AddTask(ReadRequest(41));
    const std::vector<TVariant> r = WaitResults(1);
    ASSERT_EQ(r.size(), 1u);
    ASSERT_TRUE(r[0].IsArray());
    ASSERT_EQ(r[0].Size(), 6u);
    EXPECT_EQ(r[0][0].ToInt(), 2);
    EXPECT_EQ(r[0][1].ToInt(), 41);
    EXPECT_EQ(r[0][5].ToInt(), 18);
    // In place: the result array comes back to the caller, not as a result event.
    const TVariant inplace = link_.AddInplaceTask(ReadRequest(42), 10'000);
    ASSERT_TRUE(inplace.IsArray());
    EXPECT_EQ(inplace[1].ToInt(), 42);
    EXPECT_EQ(inplace[5].ToInt(), 18);
    EXPECT_EQ(WaitResults(1).size(), 1u);
}

TEST(InplaceTimeout, IsKeptWithinNoWaitAndTwentySeconds) {
    const std::pair<int32_t, int32_t> cases[] = {
        {INT32_MIN, 0}, {-100, 0},        {0, 0},           {1, 1},
        {5000, 5000},   {20'000, 20'000}, {20'001, 20'000}, {INT32_MAX, 20'000}};
    for (const auto& [requested, taken] : cases)
        EXPECT_EQ(InplaceTimeout(requested), taken) << requested;
}

TEST_F(MasterLinkTest, ATimeoutBelowZeroIsNoWaitAndNothingIsReportedAfterClosing) {
    link_.SetProps(MasterProps(0));
    const int32_t t = Factory().GetTransport(Props(kOpensAtOnce, "ttyG"));  // never answers
    link_.SetTransportID(t);
    const auto start = steady_clock::now();
    EXPECT_TRUE(link_.AddInplaceTask(ReadRequest(1), -100).IsEmpty());
    EXPECT_LT(steady_clock::now() - start, seconds(5));
    link_.AddTask(TVariant::Array(vtVariant, {TVariant(2), TVariant(7), TVariant(50), TVariant(0),
                                              TVariant(18), TVariant(1)}));  // periodic
    link_.Close();
    const size_t seen = WaitResults(0).size();  // what came before the close
    // The master is freed on the factory's thread, its own thread joined: the only source
    // of results has ended, so a stray result would be there by now.
    Factory().WaitIdle();
    ASSERT_EQ(Factory().MasterCount(), 0u);
    EXPECT_EQ(WaitResults(0).size(), seen);
    Factory().ReleaseTransport(t);
}

}  // namespace
}  // namespace trelon::test
