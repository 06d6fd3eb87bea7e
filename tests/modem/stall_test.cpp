// A dial takes as long as the modem needs (here 30 s): the factory's other work goes on
// meanwhile, so lookups and other ports are not held up by it.
#include "modem_fixture.h"

namespace trelon::test {
namespace {

using namespace std::chrono_literals;

TEST_F(ModemTest, OtherCallsAnswerDuringALongDial) {
    modem_->With([](modem::THayesEngine& e) { e.SetDialDelay(30s); });
    TLineOptions options;
    options.Directory = dir_;
    options.NameA = "otherA";
    options.NameB = "otherB";
    TVirtualLine other(options);
    states_.Clear();
    Factory().ConnectTransport(&states_, ModemProps({"", false, 1, 0, 40}));
    ASSERT_TRUE(WaitLastCommand("ATDT123"));

    auto start = TClock::now();
    EXPECT_EQ(Factory().FindTransport(12345), nullptr);
    auto found = TClock::now();
    int32_t serial = Factory().GetTransport(TVariant::Array(
        vtVariant, {TVariant(int32_t(tkRS232)), TVariant(other.Path(TEnd::A).string()), TVariant(4),
                    TVariant(0), TVariant(1000), TVariant(0), TVariant(0)}));
    auto opened = TClock::now();
    EXPECT_NE(serial, kNoID);
    auto ms = [](auto d) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    };
    std::printf("lookup %lld ms, serial connect %lld ms during the dial\n",
                (long long)ms(found - start), (long long)ms(opened - found));
    // The bound the clients need is 100 ms; generous room here for a loaded machine, still
    // far below the dial's 30 s.
    EXPECT_LT(opened - start, 5s);
    EXPECT_FALSE(states_.WaitFinished(0ms));  // the dial is still going on

    Factory().AbortConnect();
    ASSERT_TRUE(states_.WaitFinished());
    EXPECT_EQ(states_.ListenedTransportID(), kNoID);
    Factory().ReleaseTransport(serial);
}

}  // namespace
}  // namespace trelon::test
