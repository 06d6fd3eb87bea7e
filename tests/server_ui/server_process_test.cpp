// The server process with its window: ending by "Выход", a second server, and activation in a
// session without any display.
#include <gtest/gtest.h>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>

#include <fstream>
#include <map>
#include <memory>

#include "bus/server_proxy.h"
#include "bus/wire_value.h"
#include "log_text.h"
#include "private_bus.h"
#include "test_dir.h"

namespace trelon {
namespace {

using test::TPrivateBus;
using test::WaitUntil;

const QString kServer = QStringLiteral("TrelonSrv.Server");

QString Str(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// The test host on the offscreen platform, logging into a fresh folder.
class WindowedServer : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterWireTypes();
        std::ofstream(dir_ / "TrelonSrv.ini") << "[LogKeeper]\nKeepLog=1\n";
        bus_ = std::make_unique<TPrivateBus>(QString());
        client_ = bus_->Connect(QStringLiteral("client"));
        Start(server_);
        ASSERT_TRUE(WaitUntil([&] { return Owned() || server_.state() == QProcess::NotRunning; }));
        ASSERT_TRUE(Owned()) << server_.readAllStandardError().toStdString();
    }
    void TearDown() override {
        server_.kill();
        server_.waitForFinished(20'000);
        test::PrintLogOnFailure(dir_ / "Logs");
        client_ = QDBusConnection(QString());
        bus_.reset();
    }
    void Start(QProcess& p) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TRELON_UI_REQUEST_FILE", Str(dir_ / "request"));
        env.insert("TRELON_UI_RELEASE_FILE", Str(dir_ / "released"));
        p.setProcessEnvironment(env);
        p.start(test::BinDir() + "/trelon_ui_test_host",
                {"--config", Str(dir_ / "TrelonSrv.ini"), "--log-dir", Str(dir_ / "Logs")});
    }
    bool Owned() { return client_.interface()->isServiceRegistered(kServer).value(); }

    test::TTestDir dir_{"server_ui"};
    std::unique_ptr<TPrivateBus> bus_;
    QDBusConnection client_{QString()};
    QProcess server_;
};

// "Выход", the session's end while the window is up (it refuses to close, but must not hold
// the end up) and the session bus going away: each releases the object and closes the log in
// order.
class WindowedServerEnd : public WindowedServer,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(WindowedServerEnd, EndsInOrderWithAnObjectAlive) {
    TServerObject object(client_);
    object.Create("TrelonSrv.NotedObject");
    if (std::string(GetParam()) == "bus_gone") {
        client_ = QDBusConnection(QString());
        bus_.reset();  // kills the bus daemon
    } else {
        const auto request = dir_ / "request";
        std::ofstream(request.string() + ".new") << GetParam() << "\n";
        std::filesystem::rename(request.string() + ".new", request);
    }
    ASSERT_TRUE(WaitUntil([&] { return server_.state() == QProcess::NotRunning; }, 30'000));
    EXPECT_EQ(server_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server_.exitCode(), 0);

    std::ifstream note(dir_ / "released");
    std::string line;
    EXPECT_TRUE(std::getline(note, line) && line == "released");
    std::string log = test::ReadLogFolder(dir_ / "Logs");
    while (!log.empty() && (log.back() == '\n' || log.back() == '\r')) log.pop_back();
    const std::string last = log.substr(log.rfind('\n') + 1);
    EXPECT_NE(last.find("Закрытие сервера"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(ExitMenuSessionEndAndBusGone, WindowedServerEnd,
                         ::testing::Values("exit", "quit", "bus_gone"));

TEST_F(WindowedServer, ASecondServerEndsAtOnceAndTheFirstServesOn) {
    QProcess second;
    Start(second);
    ASSERT_TRUE(WaitUntil([&] { return second.state() == QProcess::NotRunning; }, 30'000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains("taken"));
    EXPECT_EQ(server_.state(), QProcess::Running);
    TServerObject object(client_);
    EXPECT_NO_THROW(object.Create("TrelonSrv.NotedObject"));
}

// The session's bus starts the real server with none of the display variables set; it must
// not die for want of a display.
TEST(HeadlessServer, ActivatedWithoutDisplayAnswers) {
    RegisterWireTypes();
    const char* kDisplayVars[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    std::map<std::string, QByteArray> saved;
    for (const char* name : kDisplayVars) {
        saved[name] = qgetenv(name);
        qunsetenv(name);
    }
    auto bus = std::make_unique<TPrivateBus>(test::ServerServiceDir());  // inherits the above
    for (const auto& [name, value] : saved)
        if (!value.isNull()) qputenv(name.c_str(), value);

    QDBusConnection client = bus->Connect(QStringLiteral("client"));
    QDBusMessage echo =
        QDBusMessage::createMethodCall(kServer, "/TrelonSrv", "TrelonSrv.Factory", "Echo");
    echo.setArguments({QVariant::fromValue(ToWire(TVariant(42)))});
    QDBusMessage reply = client.call(echo, QDBus::Block, 30'000);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    TVariant answer;
    ASSERT_TRUE(DecodeWire(reply.arguments().value(0).value<QDBusArgument>(), answer, nullptr));
    EXPECT_EQ(answer, TVariant(42));
    bus->KillOwnerOf(kServer);
}

}  // namespace
}  // namespace trelon
