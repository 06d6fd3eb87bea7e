// BBComMaster in this process, with a factory held up on purpose, so that the object is
// caught opening and closing for certain: requests and port settings it then ignores never
// reach the line.
#include <gtest/gtest.h>
#include <QDBusMessage>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "bb_factory.h"
#include "bbcommaster.h"
#include "private_bus.h"
#include "virtual_line.h"

namespace trelon::test {
namespace {

using namespace std::chrono_literals;

const QString kIface = QStringLiteral("TrelonSrv.IBBComMaster");

// An owner whose factory answer waits until the test lets it go: orders queued behind it
// wait as well.
class TGate : public TBBOwner {
  public:
    void Report(const TChanTask&, const TVariant&, TBBResult) override {}
    void Settle(std::shared_ptr<TBBComMasterChan>) override {
        std::unique_lock lock(mutex_);
        open_.wait(lock, [this] { return opened_; });
    }
    std::shared_ptr<TBBComMasterChan> TakeChannel() override { return nullptr; }
    void Open() {
        std::lock_guard lock(mutex_);
        opened_ = true;
        open_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable open_;
    bool opened_ = false;
};

class BBComMasterStates : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("bbstates_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        TLineOptions options;
        options.Directory = dir_;
        line_ = std::make_unique<TVirtualLine>(options);
    }
    void TearDown() override {
        objects_.clear();
        factory_.reset();
        line_.reset();
        std::filesystem::remove_all(dir_);
    }
    TBBComMaster& NewObject() {
        const QString path = QStringLiteral("/TrelonSrv/BBComMaster/%1").arg(objects_.size() + 1);
        objects_.push_back(
            std::make_unique<TBBComMaster>(TBusObjectInit{bus_, QString(), path}, factory_));
        return *objects_.back();
    }
    // Holds the factory up until the gate is opened.
    std::shared_ptr<TGate> HoldFactory() {
        auto gate = std::make_shared<TGate>();
        factory_->OpenChannel(gate, "/nonexistent/port", bbcRS232, 19200);
        return gate;
    }
    void Call(TBusObject& o, const char* name, const QVariantList& args) {
        const TBusMethodSpec* spec = nullptr;
        const TBusObject::TMethod* method = o.FindMethod(kIface, QLatin1String(name), &spec);
        ASSERT_NE(method, nullptr) << name;
        TBusCall call(bus_, QDBusMessage::createMethodCall("x", o.Path(), kIface, name), args,
                      spec->Out);
        (*method)(call);
    }
    static QVariant Get(TBusObject& o, const char* name) {
        return o.GetProperty(kIface, QLatin1String(name));
    }
    static void Set(TBusObject& o, const char* name, const QVariant& v) {
        o.SetProperty(kIface, QLatin1String(name), v);
    }
    static bool Connected(TBusObject& o) { return Get(o, "Connected").toBool(); }
    QString Port() const { return QString::fromStdString(line_->Path(TEnd::A).string()); }
    // ReadInt of a parameter without index, one attempt with a short wait: 0, 0, 3, code, cs.
    static QVariantList Read(int qid, int code) {
        return {qid, 1, code << 8 | 0xFF, 1, 0, 50, 20, 0};
    }

    std::filesystem::path dir_;
    TPrivateBus privateBus_{QString()};
    QDBusConnection bus_ = privateBus_.Connect("states");
    std::unique_ptr<TVirtualLine> line_;
    std::shared_ptr<TBBComFactory> factory_ = std::make_shared<TBBComFactory>();
    std::vector<std::unique_ptr<TBBComMaster>> objects_;
};

TEST_F(BBComMasterStates, OpeningAndClosingObjectsIgnoreRequestsAndPortSettings) {
    TBBComMaster& keeper = NewObject();  // keeps the channel alive through the close
    Set(keeper, "ComPort", Port());
    Set(keeper, "Connected", true);
    ASSERT_TRUE(WaitUntil([&] { return Connected(keeper); }));
    TBBComMaster& object = NewObject();
    Set(object, "ComPort", Port());

    // Opening.
    std::shared_ptr<TGate> gate = HoldFactory();
    Set(object, "Connected", true);
    Call(object, "ReadInt", Read(1, 0x10));
    Set(object, "ComPort", "/dev/ttyS9");
    Set(object, "ComSpeed", 9600);
    Set(object, "LinkType", 2);
    Set(object, "Connected", false);  // ignored too: nothing is cancelled or queued
    EXPECT_FALSE(Connected(object));
    gate->Open();
    ASSERT_TRUE(WaitUntil([&] { return Connected(object); }));
    EXPECT_EQ(Get(object, "ComPort").toString(), Port());
    EXPECT_EQ(Get(object, "ComSpeed").toInt(), 19200);
    EXPECT_EQ(Get(object, "LinkType").toInt(), 0);

    // Closing: the channel stays with the keeper, so a request queued on it would be sent.
    gate = HoldFactory();
    Set(object, "Connected", false);
    Call(object, "ReadInt", Read(2, 0x11));
    Call(object, "Init", {3});
    Set(object, "Connected", true);
    EXPECT_TRUE(Connected(object));  // attached until the factory has taken the channel
    gate->Open();
    ASSERT_TRUE(WaitUntil([&] { return !Connected(object); }));

    // The first frame on the line is the keeper's.
    Call(keeper, "ReadInt", Read(4, 0x12));
    std::vector<uint8_t> sent;
    while (sent.size() < 5) {
        auto frame = line_->WaitFrame(TDirection::AtoB, 20s);
        ASSERT_TRUE(frame.has_value());
        sent.insert(sent.end(), frame->Bytes.begin(), frame->Bytes.end());
    }
    EXPECT_EQ(sent, (std::vector<uint8_t>{0, 0, 3, 0x12, 0xEF}));
}

TEST_F(BBComMasterStates, AnObjectReleasedWhileItsOpenIsPendingLeavesNoChannel) {
    TBBComMaster& object = NewObject();
    Set(object, "ComPort", Port());
    std::shared_ptr<TGate> gate = HoldFactory();
    Set(object, "Connected", true);
    objects_.clear();  // destroyed at once, without waiting for the factory
    gate->Open();
    factory_->Flush();
    // The channel the open made went with the release: the port opens at another speed.
    TBBComMaster& next = NewObject();
    Set(next, "ComPort", Port());
    Set(next, "ComSpeed", 9600);
    Set(next, "Connected", true);
    factory_->Flush();
    EXPECT_TRUE(Connected(next));
}

}  // namespace
}  // namespace trelon::test
