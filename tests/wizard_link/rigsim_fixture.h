// The rig simulator on a virtual line in a folder of the test's own, and the real server
// started by hand on the test's bus, for tests of the wizard against the whole rig.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "link_fixture.h"
#include "rig_sim.h"

namespace trelon::wizard::test {

class RigSimulatorServer : public ::testing::Test {
  protected:
    // The rig's clock runs timeScale times as fast as the wall clock.
    explicit RigSimulatorServer(double timeScale = 1) : timeScale_(timeScale) {}

    void SetUp() override {
        LinkBus({});
        rig::TStartup startup;
        startup.Directory = dir_.path().toStdString();
        startup.TimeScale = timeScale_;
        sim_ = std::make_unique<rig::TRigSim>(rig_, startup);
        const std::optional<std::string> settings = ServerSettings();
        server_ = settings ? std::make_unique<TServerRun>(dir_.path(), *settings)
                           : std::make_unique<TServerRun>(dir_.path());
        ASSERT_TRUE(server_->Up());
    }

    QString LinePath() const {
        return QString::fromStdString(sim_->Lines().front()->Path().string());
    }

    // The server's settings file; none for the tests' own.
    virtual std::optional<std::string> ServerSettings() const { return std::nullopt; }

    // A console command to the rig.
    void Command(const std::string& line) { ASSERT_FALSE(sim_->Command(line).Error) << line; }

    QTemporaryDir dir_;
    // The flowmeter's clock starts at the computer's time, as rigsim's does.
    const std::uint32_t clockStart_ = rig::TFlowmeter::ComputerClock();
    rig::TRig rig_{clockStart_};
    std::unique_ptr<rig::TRigSim> sim_;
    std::unique_ptr<TServerRun> server_;

  private:
    double timeScale_;
};

}  // namespace trelon::wizard::test
