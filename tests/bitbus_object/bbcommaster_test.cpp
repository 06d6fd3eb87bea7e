// BBComMaster over the bus with nothing on the far end of its line: its defaults, what it
// ignores while detached and attached, and the requests it refuses.
#include <cmath>
#include <limits>

#include "bb_server_fixture.h"

namespace trelon::test {
namespace {

constexpr int kSentinel = 999;
// ReadInt of parameter 0x10 without index: 0, 0, then the frame 3, 0x10, 0xED.
constexpr uint64_t kSentinelBytes = 5;

QVariant Arg(const TVariant& v) {
    return ToArg(v);
}

TVariant ByteArray(size_t n) {
    return TVariant::Array(vtByte, std::vector<TVariant>(n, TVariant::OfInt(vtByte, 1)));
}

class BBComMasterObject : public BBServerFixture {
  protected:
    // ReadInt arguments: QID, BBAddr 1, ParAddr, Retries 1, Period 0, Before 100, Between 20,
    // Betweens 0.
    static QVariantList Read(int qid, int parAddr = 0x10FF) {
        return {qid, 1, parAddr, 1, 0, 100, 20, 0};
    }
    // A request the silent line answers with bbcERL; every event of the object before it
    // came before it. With sentBefore, the line has carried nothing else since then either.
    void ExpectOnlyTheSentinel(std::optional<uint64_t> sentBefore = std::nullopt) {
        client_->Call("ReadInt", Read(kSentinel));
        std::optional<TBBEvent> e = client_->Next(kSentinel);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->Result(), kERL);
        for (const TBBEvent& other : client_->Events)
            ADD_FAILURE() << "unexpected " << other.Name.toStdString() << " of QID " << other.QID();
        if (sentBefore) {
            EXPECT_EQ(SentToDevice() - *sentBefore, kSentinelBytes) << "frames beyond the sentinel";
        }
    }
};

TEST_F(BBComMasterObject, AFreshObjectHasTheDefaults) {
    EXPECT_EQ(client_->Get("ComPort").toString(), "COM1");
    EXPECT_EQ(client_->Get("ComSpeed").toInt(), 19200);
    EXPECT_EQ(client_->Get("LinkType").toInt(), 0);
    EXPECT_EQ(client_->Get("BBAddress").toInt(), 1);
    EXPECT_EQ(client_->Get("Retries").toInt(), 1);
    EXPECT_EQ(client_->Get("Before").toInt(), 500);
    EXPECT_EQ(client_->Get("Between").toInt(), 70);
    EXPECT_EQ(client_->Get("Betweens").toInt(), 1);
    EXPECT_FALSE(client_->Get("Connected").toBool());
}

TEST_F(BBComMasterObject, RequestsWaitForTheAttachmentAndPortSettingsForTheDetachment) {
    // Detached: ignored without an error, and no event ever comes.
    client_->Call("ReadInt", Read(1));
    client_->Call("Init", {2});
    client_->Call("FreeAllTasks", {});
    // (Opening and closing: bbcommaster_states_test.cpp catches the object in them.)
    ASSERT_TRUE(Attach(*client_, *line_));

    // Attached: the port settings stay; connecting again changes nothing.
    client_->Set("ComPort", "/dev/ttyS9");
    client_->Set("ComSpeed", 9600);
    client_->Set("LinkType", 2);
    client_->Set("Connected", true);
    EXPECT_TRUE(client_->Get("Connected").toBool());
    EXPECT_EQ(client_->Get("ComPort").toString(), PortOf(*line_));
    EXPECT_EQ(client_->Get("ComSpeed").toInt(), 19200);
    EXPECT_EQ(client_->Get("LinkType").toInt(), 0);
    // The defaults of Exchange and the others always change.
    client_->Set("BBAddress", QVariant::fromValue(uchar(7)));
    EXPECT_EQ(client_->Get("BBAddress").toInt(), 7);
    ExpectOnlyTheSentinel(0);
    EXPECT_TRUE(client_->ConnectedEvents.empty());

    // Detached again: the settings take effect on the next connection.
    ASSERT_EQ(client_->Connect(false), std::optional<bool>(false));
    EXPECT_FALSE(client_->Get("Connected").toBool());
    client_->Set("Connected", false);
    auto other = MakeLine("other", "otherDevice");
    client_->Set("ComPort", PortOf(*other));
    EXPECT_EQ(client_->Get("ComPort").toString(), PortOf(*other));
    const uint64_t sentHere = SentToDevice();
    ASSERT_EQ(client_->Connect(true), std::optional<bool>(true));
    EXPECT_TRUE(client_->ConnectedEvents.empty()) << "Connected false on a detached object";
    client_->Call("ReadInt", Read(4));
    std::optional<TBBEvent> e = client_->Next(4);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->Result(), kERL);
    EXPECT_EQ(other->Counters(TDirection::AtoB).SentBytes, kSentinelBytes);
    EXPECT_EQ(SentToDevice(), sentHere);
}

TEST_F(BBComMasterObject, AnOpenThatFailsLeavesTheObjectDetachedAndUsable) {
    client_->Set("ComPort", "/nonexistent/port");
    EXPECT_EQ(client_->Connect(true), std::optional<bool>(false));
    EXPECT_FALSE(client_->Get("Connected").toBool());
    client_->Set("ComSpeed", 12345);  // no such speed: the open fails as well
    client_->Set("ComPort", PortOf(*line_));
    EXPECT_EQ(client_->Connect(true), std::optional<bool>(false));
    client_->Set("ComSpeed", 19200);
    EXPECT_EQ(client_->Connect(true), std::optional<bool>(true));
    ExpectOnlyTheSentinel(0);
}

TEST_F(BBComMasterObject, RequestsThatHaveNoSoundFrameAreRefusedAndNothingIsSent) {
    ASSERT_TRUE(Attach(*client_, *line_));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QString longText(251, QChar(0x0416));  // 251 bytes in Windows-1251
    struct {
        const char* Name;
        const char* Method;
        QVariantList Args;
    } cases[] = {
        {"ReadMem of 250 bytes", "ReadMem", {10, 1, 0, 1, 0, 100, 20, 0, 250}},
        {"ReadMem of -1 bytes", "ReadMem", {11, 1, 0, 1, 0, 100, 20, 0, -1}},
        {"WriteMem of 249 bytes", "WriteMem", {12, 1, 0, 1, 0, 100, 20, 0, Arg(ByteArray(249))}},
        {"WriteMem of a 2-D array",
         "WriteMem",
         {13, 1, 0, 1, 0, 100, 20, 0,
          Arg(TVariant::Array(vtByte, {TVarBound{0, 2}, TVarBound{0, 2}}))}},
        {"WriteMem of 300",
         "WriteMem",
         {14, 1, 0, 1, 0, 100, 20, 0,
          Arg(TVariant::Array(vtInteger, {TVariant(1), TVariant(300)}))}},
        {"WriteMem of a text", "WriteMem", {15, 1, 0, 1, 0, 100, 20, 0, Arg(TVariant("01"))}},
        {"WriteStr of 251 bytes", "WriteStr", {16, 1, 0x2001, 1, 0, 100, 20, 0, longText}},
        {"WriteStr beyond Windows-1251", "WriteStr", {17, 1, 0x20FF, 1, 0, 100, 20, 0, "日本"}},
        {"WriteFloat NaN", "WriteFloat", {18, 1, 0x30FF, 1, 0, 100, 20, 0, nan}},
        {"WriteFloat infinity", "WriteFloat", {19, 1, 0x30FF, 1, 0, 100, 20, 0, -inf}},
        {"ReadInt with Betweens 2", "ReadInt", {20, 1, 0x10FF, 1, 0, 100, 20, 2}},
        {"ReadFloat of the date with index 3", "ReadFloat", {21, 1, 0x4203, 1, 0, 100, 20, 0}},
        {"Exchange of 254 bytes", "Exchange", {22, 0, Arg(ByteArray(254))}},
        {"Exchange of nothing", "Exchange", {23, 0, Arg(ByteArray(0))}},
        {"ReadArchiv of no bytes",
         "ReadArchiv",
         {24, 1, 0x1234u, Arg(TVariant::Array(vtInteger, std::vector<TVariant>{}))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            client_->Call(c.Method, c.Args);
            ADD_FAILURE() << "accepted";
        } catch (const TBusError& e) {
            EXPECT_EQ(e.Name(), "TrelonSrv.Error");
            EXPECT_FALSE(e.Text().isEmpty());
        }
    }
    // A default that no request could use is refused when it is set.
    EXPECT_THROW(client_->Set("Betweens", 2), TBusError);
    EXPECT_EQ(client_->Get("Betweens").toInt(), 1);
    client_->Set("Betweens", 0);
    // Nothing of the refused requests was queued: no event, no byte on the line.
    ExpectOnlyTheSentinel(0);
}

TEST_F(BBComMasterObject, InitAndReadArchivSendTheirBodiesWithTheObjectsSettings) {
    ASSERT_TRUE(Attach(*client_, *line_));
    client_->Set("Before", 100);
    client_->Set("Betweens", 0);
    struct {
        const char* Method;
        QVariantList Args;
        std::vector<uint8_t> Sent;  // RS-232: 0, 0, then the frame
    } cases[] = {
        {"Init", {31}, {0, 0, 4, 0x45, 0x00, 0xBF}},
        {"ReadArchiv",
         {32, 1, 0x1234u, Arg(TVariant::Array(vtInteger, {TVariant(4), TVariant(2)}))},
         {0, 0, 12, 24, 0x12, 0x34, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0, 0xCE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Method);
        client_->Call(c.Method, c.Args);
        std::vector<uint8_t> sent;
        while (sent.size() < c.Sent.size()) {
            auto frame = line_->WaitFrame(TDirection::AtoB, std::chrono::seconds(20));
            ASSERT_TRUE(frame.has_value()) << "sent so far: " << sent.size();
            sent.insert(sent.end(), frame->Bytes.begin(), frame->Bytes.end());
        }
        EXPECT_EQ(sent, c.Sent);
        // Nothing answers: after its one attempt the result comes as OnExchange.
        std::optional<TBBEvent> e = client_->Next(c.Args[0].toInt());
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->Name, "OnExchange");
        EXPECT_EQ(e->Result(), kERL);
        EXPECT_EQ(e->Bytes().Size(), 0u);
    }
}

TEST_F(BBComMasterObject, ReleasedWhileOpeningTheChannelIsFreed) {
    // The object goes with its open still pending; the factory resolves the channel it got
    // and frees it, so the port can be opened again at another speed.
    client_->Set("ComPort", PortOf(*line_));
    client_->Set("Connected", true);
    client_->Object().Release();
    TBBClient next(bus_->Connect("next"));
    next.Set("ComPort", PortOf(*line_));
    next.Set("ComSpeed", 9600);
    bool attached = false;
    // The release is handled behind the open; until then the port is taken.
    ASSERT_TRUE(WaitUntil([&] {
        attached = next.Connect(true).value_or(false);
        return attached;
    }));
}

}  // namespace
}  // namespace trelon::test
