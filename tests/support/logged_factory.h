// A server factory for one test with the log keeper writing to the test folder's Logs, so
// that the test can check the lines the server logs.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/model/server_factory.h"
#include "log/logging.h"
#include "log_text.h"

namespace trelon::test {

class TLoggedFactory {
  public:
    explicit TLoggedFactory(const std::filesystem::path& dir) : logs_(dir / "Logs") {
        std::ofstream(dir / "TrelonSrv.ini") << "[LogKeeper]\nKeepLog=1\n";
        log_ = std::make_unique<TLogKeeperScope>(
            TLogKeeperOptions{(dir / "TrelonSrv.ini").string(), logs_.string(), {}});
        scope_ = std::make_unique<TServerFactoryScope>();
    }
    ~TLoggedFactory() { Stop(); }
    TLoggedFactory(const TLoggedFactory&) = delete;
    TLoggedFactory& operator=(const TLoggedFactory&) = delete;

    TServerFactory& Factory() { return scope_->Factory(); }
    const std::filesystem::path& LogDir() const { return logs_; }
    // The log so far, once the keeper has written what was logged.
    std::string Log() const {
        WaitLogWritten();
        return ReadLogFolder(logs_);
    }
    int Count(const std::string& text) const { return CountOccurrences(Log(), text); }
    // Ends the factory; the log keeper goes on.
    void StopFactory() { scope_.reset(); }
    // Ends the factory, then the log keeper (which writes out the rest).
    void Stop() {
        StopFactory();
        log_.reset();
    }

  private:
    std::filesystem::path logs_;
    std::unique_ptr<TLogKeeperScope> log_;
    std::unique_ptr<TServerFactoryScope> scope_;
};

}  // namespace trelon::test
