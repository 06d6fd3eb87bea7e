// The automation bus end to end: a private bus, the server started as a user's client
// would start it, and clients in this process and in other processes.
#include <gtest/gtest.h>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <memory>

#include "bus/server_proxy.h"
#include "bus/wire_value.h"
#include "factory_proxy.h"
#include "private_bus.h"
#include "tick_receiver.h"

namespace trelon {
namespace {

using test::TPrivateBus;
using test::WaitUntil;

// The bus name every call here is addressed to; TearDown kills its owner, and the activation tests
// poll whether it is registered.
const QString kServer = QStringLiteral("TrelonSrv.Server");
const QString kFactoryIface = QStringLiteral("TrelonSrv.Factory");
const QString kTestIface = QStringLiteral("TrelonSrv.ITestObject");
// The error name the tests expect whenever an argument cannot be turned into a value or has the
// wrong type for a property.
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

// A hand-made wire value with any signature inside, for malformed input.
struct TRawBound {
    // One dimension as the tests send it: a low index and an element count, marshalled as (ii);
    // nothing checks them, so a test can send a negative count or a range that overflows int.
    int Low, Count;
};

}  // namespace
}  // namespace trelon

// Declaring the struct as a Qt metatype lets beginArray take its type and lets
// qDBusRegisterMetaType in SetUpTestSuite bind the two operators below.
Q_DECLARE_METATYPE(trelon::TRawBound)

namespace trelon {
namespace {

// Low is written before Count, so the wire structure is (ii) in that order.
QDBusArgument& operator<<(QDBusArgument& a, const TRawBound& b) {
    a.beginStructure();
    a << b.Low << b.Count;
    a.endStructure();
    return a;
}
// qDBusRegisterMetaType needs both directions, so the reader exists even though the tests only
// send bounds.
const QDBusArgument& operator>>(const QDBusArgument& a, TRawBound& b) {
    a.beginStructure();
    a >> b.Low >> b.Count;
    a.endStructure();
    return a;
}

// Builds the (qv) structure by hand: a 16-bit code and a variant payload that may disagree with
// it, so the server's checks are what get tested; for example, RawValue(4, 1) pairs code 4 with an
// int.
QVariant RawValue(quint16 code, const QVariant& payload) {
    QDBusArgument a;
    a.beginStructure();
    a << code << QDBusVariant(payload);
    a.endStructure();
    return QVariant::fromValue(a);
}

// Builds (a(ii)av) with no check that the elements match the bounds: one (ii) per dimension, then
// every element wrapped in its own variant; for example, bounds {{0, 3}} with the elements {1, 2}.
QVariant RawArray(const QList<TRawBound>& bounds, const QVariantList& elems) {
    QDBusArgument a;
    a.beginStructure();
    a.beginArray(QMetaType::fromType<TRawBound>());
    for (const TRawBound& b : bounds) a << b;
    a.endArray();
    a.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const QVariant& e : elems) a << QDBusVariant(e);
    a.endArray();
    a.endStructure();
    return QVariant::fromValue(a);
}

class BusTest : public ::testing::Test {
  protected:
    // Registration is process-wide and happens once per suite, before any test marshals a TVariant
    // or a raw bound.
    static void SetUpTestSuite() {
        RegisterWireTypes();
        qDBusRegisterMetaType<TRawBound>();
    }
    // A bus of its own for every test: no server, objects or connections are left over
    // from the one before.
    void SetUp() override {
        // The bus takes test::TestHostServiceDir() as its service directory, which lets the first
        // call to kServer activate a server.
        bus_ = std::make_unique<TPrivateBus>(test::TestHostServiceDir());
        client_ = bus_->Connect(QStringLiteral("client"));
    }
    // The order matters: the server is killed while the bus still exists, the client connection is
    // dropped by swapping in an unnamed one, and only then does the bus go, so no connection
    // outlives its bus.
    void TearDown() override {
        bus_->KillOwnerOf(kServer);
        client_ = QDBusConnection(QString());
        bus_.reset();
    }

    // A blocking call to kServer as connection c, with a 20 s timeout; a failure comes back as an
    // ErrorMessage and is not thrown, so tests check type() or errorName().
    QDBusMessage Call(const QDBusConnection& c, const QString& path, const QString& iface,
                      const QString& member, const QVariantList& args = {}) {
        QDBusMessage m = QDBusMessage::createMethodCall(kServer, path, iface, member);
        m.setArguments(args);
        return c.call(m, QDBus::Block, 20000);
    }
    // Sends one argument exactly as given, so hand-built QDBusArgument values reach the server
    // without passing through the typed proxy.
    QDBusMessage Echo(const QVariant& raw) {
        return Call(client_, "/TrelonSrv", kFactoryIface, "Echo", {raw});
    }
    // Reads the factory's ObjectCount property through Properties.Get; if the call fails there is
    // no argument, the empty QVariant converts to 0, and a failure reads the same as zero objects.
    int ObjectCount() {
        QDBusMessage r = Call(client_, "/TrelonSrv", "org.freedesktop.DBus.Properties", "Get",
                              {kFactoryIface, "ObjectCount"});
        return r.arguments().value(0).value<QDBusVariant>().variant().toInt();
    }
    // A failed reply is recorded as a non-fatal expectation and the empty path is returned, so the
    // test goes on; progId defaults to the test host's class.
    QString Create(const QDBusConnection& c, const QString& progId = "TrelonSrv.TestObject") {
        QDBusMessage r = Call(c, "/TrelonSrv", kFactoryIface, "CreateObject", {progId});
        EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
        return r.arguments().value(0).value<QDBusObjectPath>().path();
    }

    std::unique_ptr<TPrivateBus> bus_;
    // It starts as a connection with an empty name and no bus behind it, and SetUp replaces it.
    QDBusConnection client_{QString()};
};

// Every case goes out and comes back through TFactoryProxy, so the client's encoder and decoder
// run in both directions; the cases cover empty and null, the extremes of each integer width, a
// zero-length array, negative low bounds and nested arrays.
TEST_F(BusTest, EchoRoundTripsEveryKindUnchanged) {
    // Bounds {-3, 3} give the indices -3..-1; two are set and index -2 is left unset, so unset
    // elements have to survive as well.
    TVariant lowBounds = TVariant::Array(vtInteger, std::vector<TVarBound>{{-3, 3}});
    lowBounds[-3] = TVariant(-7);
    lowBounds[-1] = TVariant(INT32_MIN);
    // Bounds {1, 2} and {5, 3} give rows 1..2 and columns 5..7, so At(2, 7) is the last element in
    // both dimensions.
    TVariant matrix = TVariant::Array(vtSingle, std::vector<TVarBound>{{1, 2}, {5, 3}});
    matrix.At(2, 7) = TVariant::Single(-0.5f);
    TVariant nested = TVariant::Array(
        vtVariant, {TVariant("вложенный"), lowBounds, TVariant::Array(vtVariant, {matrix})});
    const TVariant cases[] = {
        TVariant(),
        TVariant::Null(),
        TVariant::OfInt(vtSmallint, -32768),
        TVariant(-123456),
        TVariant::Single(0.1f),
        TVariant(0.1),
        TVariant::Currency(-12345678),
        TVariant::Date(46000.75),
        TVariant(std::string()),
        TVariant("Расход: Ок"),
        TVariant::Error(kParamNotFound),
        TVariant(true),
        TVariant::OfInt(vtShortInt, -128),
        TVariant::OfInt(vtByte, 255),
        TVariant::OfInt(vtWord, 65535),
        TVariant::OfUInt(vtLongWord, 0xFFFFFFFFu),
        TVariant::OfInt(vtInt64, INT64_MIN),
        TVariant::OfUInt(vtUInt64, UINT64_MAX),
        TVariant::Array(vtByte, std::vector<TVarBound>{{0, 0}}),
        lowBounds,
        matrix,
        nested,
    };
    // The proxy is built on client_, so objects and calls belong to the same connection as in the
    // other tests.
    TFactoryProxy factory(kServer, "/TrelonSrv", client_);
    for (const TVariant& v : cases) {
        // The trace prints the case, so a failure names the value that broke.
        SCOPED_TRACE(v.Debug());
        QDBusPendingReply<TVariant> r = factory.Echo(v);
        r.waitForFinished();
        ASSERT_FALSE(r.isError()) << r.error().message().toStdString();
        // This compares with == rather than EXPECT_EQ and prints the reply's Debug() text when
        // they differ.
        EXPECT_TRUE(r.value() == v) << r.value().Debug();
    }
}

// Each case must be refused with InvalidArgs, and a well-formed Echo right after it must still
// succeed, which shows that a refusal leaves the server and the connection working.
TEST_F(BusTest, MalformedValuesGetInvalidArgsAndChangeNothing) {
    // Worked bounds: Low INT32_MAX with count 2 puts the last index at INT32_MAX + 1, and Low
    // INT32_MIN with count 0 puts it at INT32_MIN - 1; both lie outside int.
    const struct {
        const char* What;
        QVariant Arg;
    } cases[] = {
        {"integer code with a string payload", RawValue(3, QString("x"))},
        {"single code with an integer payload", RawValue(4, 1)},
        {"unknown type code", RawValue(9, false)},
        {"fewer elements than the bounds", RawValue(0x2003, RawArray({{0, 3}}, {1, 2}))},
        {"more elements than the bounds", RawValue(0x2003, RawArray({{0, 1}}, {1, 2}))},
        {"three dimensions", RawValue(0x2003, RawArray({{0, 1}, {0, 1}, {0, 1}}, {1}))},
        {"no dimensions", RawValue(0x2003, RawArray({}, {}))},
        {"negative count", RawValue(0x2003, RawArray({{0, -1}}, {}))},
        {"high bound above the index range", RawValue(0x2003, RawArray({{INT32_MAX, 2}}, {1, 2}))},
        {"high bound below the index range", RawValue(0x2003, RawArray({{INT32_MIN, 0}}, {}))},
        {"element of another type", RawValue(0x2002, RawArray({{0, 1}}, {1}))},
        {"array payload that is not (a(ii)av)", RawValue(0x2003, 5)},
        {"array of values holding a bare integer", RawValue(0x200C, RawArray({{0, 1}}, {1}))},
        {"bad element type", RawValue(0x2000, RawArray({{0, 1}}, {false}))},
        {"a string instead of (qv)", QVariant(QString("hello"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        QDBusMessage r = Echo(c.Arg);
        EXPECT_EQ(r.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(r.errorName(), kInvalidArgs) << r.errorMessage().toStdString();
        // The follow-up value is encoded by ToWire, not by hand, so its failure would point at the
        // server's state and not at this case.
        QDBusMessage ok = Echo(QVariant::fromValue(ToWire(TVariant(42))));
        ASSERT_EQ(ok.type(), QDBusMessage::ReplyMessage);
    }
}

// Resident memory of a process in KiB, from /proc.
long ResidentKiB(uint pid) {
    // Takes the number after "VmRSS:"; a line such as "VmRSS:   2048 kB" gives 2048. It returns -1
    // if the status file cannot be opened or has no such line, as when the process is gone.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Refusing a value part-way through an array must release its message: each one here
// carries 1 MiB, so a message kept would show in the server's memory many times over.
TEST_F(BusTest, RefusedValuesLeaveNoMemoryBehind) {
    // The count of -1 makes the array invalid, while its one element is still a string of 1 << 20
    // characters.
    const QVariant refused = RawValue(0x2008, RawArray({{0, -1}}, {QString(1 << 20, 'x')}));
    auto refuse = [&](int times) {
        for (int k = 0; k < times; ++k) ASSERT_EQ(Echo(refused).errorName(), kInvalidArgs);
    };
    // The first calls activate the server, so its pid exists only after them, and its start-up
    // memory is already part of the baseline.
    refuse(4);
    uint pid = bus_->OwnerPid(kServer);
    long before = ResidentKiB(pid);
    ASSERT_GT(before, 0);
    refuse(48);
    // 48 messages of 1 MiB kept would come to about 48 MiB; the limit of 16 * 1024 KiB allows for
    // allocator slack but not for kept messages.
    EXPECT_LT(ResidentKiB(pid) - before, 16 * 1024);
}

// Another connection is refused on each object interface and on property reads, and its failed
// calls must leave the count unchanged.
TEST_F(BusTest, ObjectsServeOnlyTheirOwner) {
    QDBusConnection other = bus_->Connect(QStringLiteral("other"));
    ASSERT_TRUE(WaitUntil([&] { return ObjectCount() == 0; }));
    const QString path = Create(client_);
    EXPECT_TRUE(path.startsWith("/TrelonSrv/TestObject/")) << path.toStdString();
    EXPECT_EQ(ObjectCount(), 1);

    for (const char* member : {"Unhold", "Release"}) {
        // Release lives on TrelonSrv.Object and Unhold on the test interface, so both of the
        // object's interfaces are tried.
        QString iface = QString(member) == "Release" ? "TrelonSrv.Object" : kTestIface;
        QDBusMessage denied = Call(other, path, iface, member);
        EXPECT_EQ(denied.errorName(), "org.freedesktop.DBus.Error.AccessDenied");
    }
    QDBusMessage prop =
        Call(other, path, "org.freedesktop.DBus.Properties", "Get", {kTestIface, "Label"});
    EXPECT_EQ(prop.errorName(), "org.freedesktop.DBus.Error.AccessDenied");
    EXPECT_EQ(ObjectCount(), 1);

    EXPECT_EQ(Call(client_, path, "TrelonSrv.Object", "Release").type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(ObjectCount(), 0);
    // Once released, the path no longer exists, so the error is UnknownObject and not
    // AccessDenied.
    EXPECT_EQ(Call(client_, path, kTestIface, "Unhold").errorName(),
              "org.freedesktop.DBus.Error.UnknownObject");
    // Numbers are never reused.
    const QString next = Create(client_);
    EXPECT_NE(next, path);
    // The trailing numbers are compared as integers, so a path ending in 10 counts as later than
    // one ending in 9.
    EXPECT_GT(next.section('/', -1).toInt(), path.section('/', -1).toInt());
}

TEST_F(BusTest, ObjectsOfAKilledClientAreReleased) {
    ASSERT_TRUE(WaitUntil([&] { return ObjectCount() == 0; }));
    QProcess holder;
    // The script is given the class and a count of 3, and it prints "ready" once it holds its
    // objects.
    holder.start("/usr/bin/python3", {QString(TRELON_TEST_SOURCE_DIR) + "/bus/hold_objects.py",
                                      "TrelonSrv.TestObject", "3"});
    ASSERT_TRUE(holder.waitForStarted());
    QByteArray out;
    // Output is collected until "ready" appears or the process stops; the next check tells an
    // early exit apart and prints the script's stderr.
    ASSERT_TRUE(WaitUntil([&] {
        out += holder.readAllStandardOutput();
        return holder.state() != QProcess::Running || out.contains("ready");
    }));
    ASSERT_EQ(holder.state(), QProcess::Running) << holder.readAllStandardError().toStdString();
    EXPECT_EQ(ObjectCount(), 3);
    // QProcess::kill sends SIGKILL on Unix, so the script gets no chance to release anything; only
    // the server noticing the lost connection can bring the count back to 0.
    holder.kill();
    holder.waitForFinished();
    EXPECT_TRUE(WaitUntil([&] { return ObjectCount() == 0; })) << ObjectCount();
}

TEST_F(BusTest, EventsFiredFromThreadsReachTheOwnerInOrder) {
    const QString path = Create(client_);
    test::TTickReceiver ticks;
    // The subscription names both the sender and the path, so only this object's Tick signals
    // reach ticks.
    ASSERT_TRUE(client_.connect(kServer, path, "TrelonSrv.ITestObjectEvents", "Tick", &ticks,
                                SLOT(Tick(int))));
    // Another client listening to everything sees none of them: the events are unicast.
    QDBusConnection other = bus_->Connect(QStringLiteral("listener"));
    test::TTickReceiver stray;
    // An empty service matches any sender, so any Tick emitted as a broadcast would land in stray.
    other.connect(QString(), path, "TrelonSrv.ITestObjectEvents", "Tick", &stray, SLOT(Tick(int)));
    // 3000 events give the server's two firing threads many turns at the lock, which gives an
    // ordering fault room to show.
    const int count = 3000;
    EXPECT_EQ(Call(client_, path, kTestIface, "Fire", {count}).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(WaitUntil([&] { return ticks.Seen.size() == count; })) << ticks.Seen.size();
    // The values must run exactly 0..count-1 in arrival order.
    for (int k = 0; k < count; ++k) ASSERT_EQ(ticks.Seen[k], k);
    Echo(QVariant::fromValue(ToWire(TVariant(1))));  // anything stray has arrived by now
    EXPECT_TRUE(stray.Seen.empty());
}

// Hold keeps its reply back until Unhold, and meanwhile the same connection's other calls must
// still be answered.
TEST_F(BusTest, AWaitingMemberDoesNotHoldUpOtherCalls) {
    const QString path = Create(client_);
    QDBusMessage hold = QDBusMessage::createMethodCall(kServer, path, kTestIface, "Hold");
    hold << 7;
    QDBusPendingCall pending = client_.asyncCall(hold);
    // The held call has reached the server before this one.
    EXPECT_EQ(Echo(QVariant::fromValue(ToWire(TVariant(5)))).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(ObjectCount(), 1);
    // The server has not replied yet, because the held reply is released only by Unhold.
    EXPECT_FALSE(pending.isFinished());
    Call(client_, path, kTestIface, "Unhold");
    pending.waitForFinished();
    // The held reply carries back the tag it was given, 7.
    EXPECT_EQ(pending.reply().arguments().value(0).toInt(), 7);
}

TEST_F(BusTest, PropertiesAndFailures) {
    const QString path = Create(client_);
    auto set = [&](const char* name, const QVariant& v) {
        return Call(client_, path, "org.freedesktop.DBus.Properties", "Set",
                    {kTestIface, name, QVariant::fromValue(QDBusVariant(v))});
    };
    auto get = [&](const char* name) {
        return Call(client_, path, "org.freedesktop.DBus.Properties", "Get", {kTestIface, name})
            .arguments()
            .value(0)
            .value<QDBusVariant>()
            .variant();
    };
    EXPECT_EQ(set("Label", QString("Привет")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(get("Label").toString(), "Привет");
    // An int is refused for Label, and the check after it shows the old text survived.
    EXPECT_EQ(set("Label", 5).errorName(), kInvalidArgs);
    EXPECT_EQ(get("Label").toString(), "Привет");

    // A 2 × 2 word array with (1, 1) set to 40000, which is above 32767, so the unsigned 16-bit
    // range must survive the round trip.
    TVariant m = TVariant::Array(vtWord, std::vector<TVarBound>{{0, 2}, {0, 2}});
    m.At(1, 1) = TVariant::OfInt(vtWord, 40000);
    EXPECT_EQ(set("Value", QVariant::fromValue(ToWire(m))).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(FromArg(get("Value")) == m);
    // A malformed value sent through Set is refused in the same way as through Echo, and the
    // stored array stays as it was.
    EXPECT_EQ(set("Value", RawValue(3, QString("x"))).errorName(), kInvalidArgs);
    EXPECT_TRUE(FromArg(get("Value")) == m);

    QDBusMessage ro = Call(client_, "/TrelonSrv", "org.freedesktop.DBus.Properties", "Set",
                           {kFactoryIface, "ObjectCount", QVariant::fromValue(QDBusVariant(3))});
    EXPECT_EQ(ro.errorName(), "org.freedesktop.DBus.Error.PropertyReadOnly");

    // The text thrown by Fail comes back as the error message under the name TrelonSrv.Error.
    QDBusMessage failed = Call(client_, path, kTestIface, "Fail", {QString("mi is nil")});
    EXPECT_EQ(failed.errorName(), "TrelonSrv.Error");
    EXPECT_EQ(failed.errorMessage(), "mi is nil");
    EXPECT_EQ(get("Label").toString(), "Привет");  // the object stays usable
}

// The first Create activates the server, and releasing its only object must end the process, not
// just free the name.
TEST_F(BusTest, ActivatedServerEndsAfterItsLastObjectGoes) {
    auto owned = [&] { return client_.interface()->isServiceRegistered(kServer).value(); };
    ASSERT_FALSE(owned());
    const QString path = Create(client_);  // activates the server
    const uint pid = bus_->OwnerPid(kServer);
    ASSERT_NE(pid, 0u);
    Call(client_, path, "TrelonSrv.Object", "Release");
    // kill with signal 0 sends nothing and returns 0 only while the process still exists, so both
    // the name and the process have to be gone.
    EXPECT_TRUE(WaitUntil([&] { return !owned() && ::kill(pid_t(pid), 0) != 0; }));
}

// Runs trelon_test_host directly rather than through activation, and each test starts only once it
// owns kServer.
class HandStartedServer : public BusTest {
  protected:
    void SetUp() override {
        BusTest::SetUp();
        auto owned = [&] { return client_.interface()->isServiceRegistered(kServer).value(); };
        server_.start(test::BinDir() + "/trelon_test_host");
        ASSERT_TRUE(WaitUntil(owned));
    }
    void TearDown() override {
        // The process is killed before BusTest::TearDown destroys the bus.
        server_.kill();
        server_.waitForFinished();
        BusTest::TearDown();
    }
    QProcess server_;
};

TEST_F(HandStartedServer, StaysAfterLastReleaseAndEndsInOrderOnSigterm) {
    const QString path = Create(client_);
    Call(client_, path, "TrelonSrv.Object", "Release");
    // waitForFinished returns false on timeout, so the server must still be running after 2.5 s
    // without objects.
    EXPECT_FALSE(server_.waitForFinished(2500));  // longer than an activated server's grace
    Create(client_);
    // An object is still held when SIGTERM arrives, yet the exit must be normal with code 0.
    server_.terminate();  // SIGTERM
    ASSERT_TRUE(server_.waitForFinished(10000));
    EXPECT_EQ(server_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server_.exitCode(), 0);
}

// The second process finds the name owned, reports "taken" on stderr and exits with 0, while the
// first keeps serving.
TEST_F(HandStartedServer, ASecondServerEndsAtOnceAndLeavesTheFirst) {
    QProcess second;
    second.start(test::BinDir() + "/trelon_test_host");
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains("taken"));
    EXPECT_EQ(server_.state(), QProcess::Running);
    EXPECT_FALSE(Create(client_).isEmpty());
}

TEST_F(BusTest, ClientProxyCreatesReleasesAndNoticesServerLoss) {
    ASSERT_TRUE(WaitUntil([&] { return ObjectCount() == 0; }));
    {
        // The inner scope ends the proxy's life, and the count check after the block shows its
        // object was released.
        TServerObject obj(client_);
        obj.Create("TrelonSrv.TestObject");
        obj.SetProperty(kTestIface, "Label", QString("x"));
        EXPECT_EQ(obj.Property(kTestIface, "Label").toString(), "x");
        try {
            obj.Call(kTestIface, "Fail", {QString("boom")});
            ADD_FAILURE() << "no error";
        } catch (const TBusError& e) {
            EXPECT_EQ(e.Name(), "TrelonSrv.Error");
            EXPECT_EQ(e.Text(), "boom");
        }
        EXPECT_EQ(ObjectCount(), 1);
    }
    EXPECT_EQ(ObjectCount(), 0);  // released with the proxy

    TServerObject obj(client_);
    obj.Create("TrelonSrv.TestObject");
    test::TTickReceiver ticks;
    ASSERT_TRUE(obj.ConnectEvent("TrelonSrv.ITestObjectEvents", "Tick", &ticks, SLOT(Tick(int))));
    obj.Call(kTestIface, "Fire", {3});
    ASSERT_TRUE(WaitUntil([&] { return ticks.Seen.size() == 3; }));
    bool lost = false;
    // The connection is made before the kill, so the ServerLost signal cannot be missed.
    QObject::connect(&obj, &TServerObject::ServerLost, [&] { lost = true; });
    bus_->KillOwnerOf(kServer);
    EXPECT_TRUE(WaitUntil([&] { return lost; }));
    EXPECT_FALSE(obj.IsCreated());
}

TEST_F(BusTest, TheDocumentedPythonExampleWorks) {
    QProcess example;
    example.start("/usr/bin/python3", {QString(TRELON_SOURCE_DIR) + "/docs/automation_example.py",
                                       "--class", "TrelonSrv.TestObject"});
    // Sixty seconds leave room for Python to start up and for the server to be activated.
    ASSERT_TRUE(example.waitForFinished(60000));
    const QString out = QString::fromUtf8(example.readAllStandardOutput());
    EXPECT_EQ(example.exitCode(), 0) << example.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains("Echo of a string: 8 Привет")) << out.toStdString();
    EXPECT_TRUE(out.contains("bounds [(1, 3)] elements [10, -20, 30]")) << out.toStdString();
    EXPECT_TRUE(out.contains("Created /TrelonSrv/TestObject/")) << out.toStdString();
    EXPECT_TRUE(out.contains("Released; objects on the server: 0")) << out.toStdString();
}

// The real server binary, activated by its own service file.
TEST(ServerBinary, FirstCallActivatesItAndOffersItsClasses) {
    // A plain TEST gets no suite setup, so the wire types are registered here.
    RegisterWireTypes();
    TPrivateBus bus(test::ServerServiceDir());
    QDBusConnection c = bus.Connect("client");
    TFactoryProxy factory(kServer, "/TrelonSrv", c);
    QDBusPendingReply<TVariant> echo = factory.Echo(TVariant("ping"));
    echo.waitForFinished();
    ASSERT_FALSE(echo.isError()) << echo.error().message().toStdString();
    EXPECT_EQ(echo.value().ToText(), "ping");
    QDBusPendingReply<QDBusObjectPath> mb = factory.CreateObject("TrelonSrv.MBComMaster");
    mb.waitForFinished();
    // Both classes get number 1 on a fresh bus, so object numbers are counted per class.
    EXPECT_EQ(mb.value().path(), "/TrelonSrv/MBComMaster/1") << mb.error().message().toStdString();
    QDBusPendingReply<QDBusObjectPath> bb = factory.CreateObject("TrelonSrv.BBComMaster");
    bb.waitForFinished();
    EXPECT_EQ(bb.value().path(), "/TrelonSrv/BBComMaster/1") << bb.error().message().toStdString();
    for (const char* progId : {"TrelonSrv.AnyMaster", "TrelonSrv.AnyTransport"}) {
        QDBusPendingReply<QDBusObjectPath> r = factory.CreateObject(progId);
        r.waitForFinished();
        EXPECT_FALSE(r.isError()) << progId << ": " << r.error().message().toStdString();
    }
    // An unknown class name gets the error ClassNotRegistered, not a generic failure.
    for (const char* progId : {"Nonsense"}) {
        QDBusPendingReply<QDBusObjectPath> r = factory.CreateObject(progId);
        r.waitForFinished();
        EXPECT_EQ(r.error().name(), "TrelonSrv.Error.ClassNotRegistered") << progId;
    }
    bus.KillOwnerOf(kServer);
}

// With no activation file, the client starts the server found beside its own program.
TEST(ServerBinary, ClientStartsTheServerBesideItselfWithoutActivation) {
    TPrivateBus bus{QString()};
    QDBusConnection c = bus.Connect("client");
    TServerObject obj(c);
    obj.Create("TrelonSrv.AnyTransport");
    // A nonzero owner pid shows the proxy's Create left a running server behind the name.
    EXPECT_NE(bus.OwnerPid(kServer), 0u);
    bus.KillOwnerOf(kServer);
}

}  // namespace
}  // namespace trelon
