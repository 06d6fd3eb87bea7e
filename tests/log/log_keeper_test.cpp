/*
 * Tests the log keeper in a temporary folder that holds a settings file, using a clock the test
 * controls. The fixture writes the INI text and builds options whose Clock reads an atomic time.
 * Each test reads the day's log file back as the bodies of its CR LF lines. The file is written on
 * a writer thread, so tests call WaitWritten, or destroy the keeper, before reading. The cases
 * cover the keys added at shutdown, which records are queued, order across threads and at
 * shutdown, the day file past midnight, recovery from an unwritable file, the folder choice and
 * the global keeper.
 */
#include "log/log_keeper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "core/core_debug.h"
#include "datetime.h"
#include "ini_file.h"
#include "log/log_format.h"
#include "log/logging.h"

namespace trelon {
namespace {

namespace fs = std::filesystem;

// A passing test never reaches this timeout.
constexpr int64_t kGuardMs = 10'000;  // only bounds a failing test

std::string ReadFile(const fs::path& path) {
    // Binary mode keeps CR LF intact for Bodies. A missing file reads as empty, which gives zero
    // bodies.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The texts after the time stamp and its tab, one per CR LF line.
std::vector<std::string> Bodies(const std::string& content) {
    std::vector<std::string> out;
    size_t pos = 0;
    // For "t\tplain\r\nt\tx" this yields {"plain", "x"}. A trailing CR LF moves pos to size(), so
    // no empty body is added. A line without a tab gives npos + 1 == 0, so the whole line is kept.
    while (pos < content.size()) {
        size_t end = content.find("\r\n", pos);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(pos, end - pos);
        out.push_back(line.substr(line.find('\t') + 1));
        pos = end + 2;
    }
    return out;
}

class LogKeeperTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/trelon-log-XXXXXX";
        // mkdtemp overwrites the XXXXXX in tmpl with the created folder's name.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        settings_ = dir_ / "TrelonSrv.ini";
        // 9 Dec 2024 13:05:07. LogFile's name and the time stamps checked below follow from it.
        now_ = EncodeDateTime({2024, 12, 9, 13, 5, 7, 0});
    }
    void TearDown() override { fs::remove_all(dir_); }

    void WriteSettings(const std::string& text) { std::ofstream(settings_) << text; }

    TLogKeeperOptions Options() {
        TLogKeeperOptions o;
        o.SettingsPath = settings_.string();
        // The clock is read at each call, so a test can move now_ after the keeper is built.
        o.Clock = [this] { return now_.load(); };
        return o;
    }
    // A keeper that writes everything into dir_/Logs.
    std::unique_ptr<TLogKeeper> WritingKeeper(const std::string& extra = "") {
        // extra lands inside the [LogKeeper] section, after LogDir.
        WriteSettings("[LogKeeper]\nKeepLog=1\nLogDir=" + (dir_ / "Logs").string() + "\n" + extra);
        return std::make_unique<TLogKeeper>(Options());
    }
    fs::path LogFile() const { return dir_ / "Logs" / "09дек2024.log"; }

    fs::path dir_, settings_;
    std::atomic<double> now_;
};

TEST_F(LogKeeperTest, WithoutKeepLogNothingIsWrittenButFolderAndSettingsAppear) {
    WriteSettings("[Main]\nHighPriority=1\n");
    auto options = Options();
    options.LogDirOverride = (dir_ / "state" / "TrelonSrv" / "Logs").string();  // parents missing
    {
        TLogKeeper keeper(options);
        // The constructor creates the folder and its missing parents even when logging is off.
        EXPECT_TRUE(fs::is_directory(options.LogDirOverride));
        keeper.LogMessage("not written");
        ASSERT_TRUE(keeper.WaitWritten(kGuardMs));
    }
    // Not even a close banner is written.
    EXPECT_TRUE(fs::is_empty(options.LogDirOverride));
    TIniFile ini(settings_.string());
    // Shutdown filled in the missing LogKeeper keys with defaults and kept the [Main] section.
    EXPECT_EQ(ini.ReadString("LogKeeper", "NoDebugMessages", "?"), "0");
    EXPECT_EQ(ini.ReadString("LogKeeper", "LogDir", "?"), "");  // the command line is not saved
    EXPECT_EQ(ini.ReadString("LogKeeper", "KeepLog", "?"), "0");
    EXPECT_EQ(ini.ReadString("Main", "HighPriority", "?"), "1");

    // A first run: neither the settings file nor its folder exists yet.
    options.SettingsPath = (dir_ / "config" / "TrelonSrv" / "TrelonSrv.ini").string();
    { TLogKeeper keeper(options); }
    // Shutdown created both the missing folders and the settings file.
    EXPECT_EQ(TIniFile(options.SettingsPath).ReadString("LogKeeper", "KeepLog", "?"), "0");
}

// At shutdown only missing log keys are added, into the file as it is then: edits made
// while the server ran stay, content of its own is never re-encoded, and a file with every
// key is not written at all.
TEST_F(LogKeeperTest, ShutdownAddsOnlyMissingKeysToTheFileAsItIsThen) {
    WriteSettings("[LogKeeper]\nKeepLog=0\n");
    {
        TLogKeeper keeper(Options());
        // This edit comes after the constructor has read the file. The expected text shows that
        // the two missing keys were inserted into [LogKeeper] of the edited file, and [Other] was
        // kept.
        WriteSettings("[LogKeeper]\nKeepLog=1\n[Other]\nx=1\n");  // edited meanwhile
    }
    EXPECT_EQ(ReadFile(settings_),
              "[LogKeeper]\nKeepLog=1\nNoDebugMessages=0\nLogDir=\n[Other]\nx=1\n");

    std::string binary(65536, '\0');
    // The bytes include NULs and form no INI structure. All of them must survive, and fewer than
    // 80 bytes may be added.
    for (size_t k = 0; k < binary.size(); ++k) binary[k] = char(k * 7 % 251);
    std::ofstream(settings_, std::ios::binary) << binary;
    { TLogKeeper keeper(Options()); }
    std::string after = ReadFile(settings_);
    ASSERT_GE(after.size(), binary.size());
    EXPECT_EQ(after.substr(0, binary.size()), binary);
    EXPECT_LT(after.size() - binary.size(), 80u);

    // The keys differ in case, use CR LF and lack a final newline. They still count as present, so
    // the file is not rewritten and its time stays the same.
    const std::string complete = "[LogKeeper]\r\nnodebugmessages=1\r\nLOGDIR=\r\nKeepLog=0";
    std::ofstream(settings_, std::ios::binary) << complete;
    const auto written = fs::last_write_time(settings_);
    { TLogKeeper keeper(Options()); }
    EXPECT_EQ(ReadFile(settings_), complete);
    EXPECT_EQ(fs::last_write_time(settings_), written);
}

TEST_F(LogKeeperTest, WritesEachKindOfRecordAndDropsDebugWhenAsked) {
    const uint8_t bytes[] = {1, 3, 0, 10};
    for (bool noDebug : {false, true}) {
        // Each pass starts without the Logs folder, so the file holds only that pass's records.
        fs::remove_all(dir_ / "Logs");
        {
            auto keeper = WritingKeeper(noDebug ? "NoDebugMessages=1\n" : "");
            keeper->LogMessage("plain");
            keeper->LogDebug("trace");
            keeper->LogTransportData(7, kDirectionOut, true, bytes);
            keeper->LogTransportData(7, kDirectionIn, false, bytes);
        }
        std::vector<std::string> expected = {kStartBanner, "plain"};
        if (!noDebug) expected.push_back("Debug: trace");
        expected.push_back("7\tOut\tOK\t01 03 00 0A ");
        // A failed record prints "Err" and an empty data column even though bytes were passed.
        expected.push_back("7\tIn\tErr\t");
        expected.push_back(kCloseBanner);
        std::string content = ReadFile(LogFile());
        EXPECT_EQ(Bodies(content), expected) << "NoDebugMessages=" << noDebug;
        // A 19-character stamp followed by its tab.
        EXPECT_EQ(content.substr(0, 20), "09.12.2024 13:05:07\t");
    }
}

TEST_F(LogKeeperTest, RecordsThatWouldNotBeWrittenAreNeverQueued) {
    const uint8_t bytes[] = {1, 3};
    struct TCase {
        std::string Settings;
        uint64_t Queued;  // start banner, message, debug line, two data records
    };
    // With KeepLog=0 nothing is queued. NoDebugMessages=1 drops only the debug line, so 5 becomes
    // 4.
    const TCase cases[] = {
        {"KeepLog=0\n", 0},
        {"KeepLog=0\nNoDebugMessages=1\n", 0},
        {"KeepLog=1\nNoDebugMessages=1\n", 4},
        {"KeepLog=1\n", 5},
    };
    for (const TCase& c : cases) {
        fs::remove_all(dir_ / "Logs");
        WriteSettings("[LogKeeper]\nLogDir=" + (dir_ / "Logs").string() + "\n" + c.Settings);
        {
            TLogKeeper keeper(Options());
            keeper.LogMessage("message");
            keeper.LogDebug("trace");
            keeper.LogTransportData(3, kDirectionOut, true, bytes);
            // The same kind of record, but built outside the keeper and passed whole.
            keeper.LogTransportData(MakeTransportDataRecord(now_, 3, kDirectionIn, true, bytes));
            EXPECT_EQ(keeper.Queued(), c.Queued) << c.Settings;
            EXPECT_TRUE(keeper.WaitWritten(kGuardMs));
        }
        // Everything queued was written, and the close banner after it.
        const size_t lines = c.Queued ? c.Queued + 1 : 0;
        // For example, 5 queued plus the close banner gives 6. With nothing queued the file is
        // absent and reads as 0 bodies.
        EXPECT_EQ(Bodies(ReadFile(LogFile())).size(), lines) << c.Settings;
    }
}

TEST_F(LogKeeperTest, RecordsFromSeveralThreadsKeepEachThreadsOrder) {
    constexpr int kEach = 300;
    auto keeper = WritingKeeper();
    auto produce = [&](char who) {
        for (int i = 0; i < kEach; ++i) keeper->LogMessage(who + std::to_string(i));
    };
    std::thread a(produce, 'A'), b(produce, 'B');
    a.join();
    b.join();
    ASSERT_TRUE(keeper->WaitWritten(kGuardMs));
    // Only each thread's own order is checked; how A and B interleave is free.
    std::vector<std::string> fromA, fromB, expectA, expectB;
    for (const std::string& body : Bodies(ReadFile(LogFile()))) {
        if (body[0] == 'A') fromA.push_back(body);
        if (body[0] == 'B') fromB.push_back(body);
    }
    for (int i = 0; i < kEach; ++i) {
        expectA.push_back("A" + std::to_string(i));
        expectB.push_back("B" + std::to_string(i));
    }
    EXPECT_EQ(fromA, expectA);
    EXPECT_EQ(fromB, expectB);
}

TEST_F(LogKeeperTest, EverythingQueuedBeforeShutdownIsWritten) {
    constexpr int kRecords = 500;
    {
        auto keeper = WritingKeeper();
        for (int i = 0; i < kRecords; ++i) keeper->LogMessage(std::to_string(i));
    }
    std::vector<std::string> bodies = Bodies(ReadFile(LogFile()));
    // The start banner, 500 messages and the close banner. Index 500 is the last message, "499".
    ASSERT_EQ(bodies.size(), size_t(kRecords + 2));
    EXPECT_EQ(bodies[kRecords], std::to_string(kRecords - 1));
    EXPECT_EQ(bodies.back(), kCloseBanner);
}

TEST_F(LogKeeperTest, PastMidnightTheFirstDaysFileGoesOn) {
    now_ = EncodeDateTime({2024, 12, 9, 23, 59, 59, 0});
    auto keeper = WritingKeeper();
    // The keeper started on 9 Dec, and the record stamped 10 Dec still goes into the 9 Dec file.
    now_ = EncodeDateTime({2024, 12, 10, 0, 0, 1, 0});
    keeper->LogMessage("next day");
    ASSERT_TRUE(keeper->WaitWritten(kGuardMs));
    EXPECT_NE(ReadFile(LogFile()).find("10.12.2024 00:00:01\tnext day\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "Logs" / "10дек2024.log"));
}

TEST_F(LogKeeperTest, FailedRecordIsDroppedAndReported) {
    // The log file's place is taken by a folder, so the first record cannot be written. The
    // keeper's clock is read on the writer thread only when it makes its error report; the
    // folder goes away at that moment, so the report itself can be written.
    fs::create_directories(LogFile());
    // The exchange lets only the first writer-thread clock read remove the folder.
    std::atomic<bool> armed = true;
    const auto mainThread = std::this_thread::get_id();
    auto options = Options();
    options.LogDirOverride = (dir_ / "Logs").string();
    options.Clock = [&] {
        // Clock reads on the main thread leave the folder in place.
        if (std::this_thread::get_id() != mainThread && armed.exchange(false)) {
            fs::remove(LogFile());
        }
        return now_.load();
    };
    WriteSettings("[LogKeeper]\nKeepLog=1\n");
    TLogKeeper keeper(options);
    ASSERT_TRUE(keeper.WaitWritten(kGuardMs));  // the start banner failed
    ASSERT_TRUE(keeper.WaitWritten(kGuardMs));  // and the report of it was written
    keeper.LogMessage("after");
    ASSERT_TRUE(keeper.WaitWritten(kGuardMs));
    // The start banner is lost. The report takes its place, and "after" follows.
    EXPECT_EQ(Bodies(ReadFile(LogFile())), (std::vector<std::string>{kUnexpectedError, "after"}));
}

TEST_F(LogKeeperTest, FileThatCannotBeWrittenDoesNotKeepTheWriterBusy) {
    fs::create_directories(LogFile());
    {
        auto keeper = WritingKeeper();
        for (int i = 0; i < 3; ++i) keeper->LogMessage("lost");
        // Each failed record queues one report; a failed report queues nothing more.
        ASSERT_TRUE(keeper->WaitWritten(kGuardMs));
        ASSERT_TRUE(keeper->WaitWritten(kGuardMs));
        // Freeing the path lets the next record be written. The start banner and the three "lost"
        // records are missing from the file.
        fs::remove(LogFile());
        keeper->LogMessage("after");
        ASSERT_TRUE(keeper->WaitWritten(kGuardMs));
    }
    EXPECT_EQ(Bodies(ReadFile(LogFile())), (std::vector<std::string>{"after", kCloseBanner}));
}

TEST_F(LogKeeperTest, LogFolderChoice) {
    // The default folder now falls under dir_. The variable is unset at the end because the
    // environment is shared by the whole process.
    setenv("XDG_STATE_HOME", (dir_ / "xdg").c_str(), 1);
    struct TCase {
        std::string Override, Setting;
        fs::path Expected;
    };
    // LogDirOverride wins over the LogDir setting, which wins over XDG_STATE_HOME/TrelonSrv/Logs.
    const TCase cases[] = {
        {"", "", dir_ / "xdg" / "TrelonSrv" / "Logs"},
        {"", (dir_ / "set").string(), dir_ / "set"},
        {(dir_ / "cmd").string(), (dir_ / "set").string(), dir_ / "cmd"},
    };
    for (const TCase& c : cases) {
        WriteSettings("[LogKeeper]\nLogDir=" + c.Setting + "\n");
        auto options = Options();
        options.LogDirOverride = c.Override;
        TLogKeeper keeper(options);
        EXPECT_EQ(keeper.LogDir(), c.Expected.string());
        EXPECT_EQ(keeper.FilePath(), (c.Expected / "09дек2024.log").string());
        EXPECT_TRUE(fs::is_directory(c.Expected));
    }
    unsetenv("XDG_STATE_HOME");
}

TEST_F(LogKeeperTest, GlobalKeeperServesTheFreeFunctionsAndTheCoresDebugLines) {
    const uint8_t bytes[] = {0xAB};
    WriteSettings("[LogKeeper]\nKeepLog=1\n");
    auto options = Options();
    options.LogDirOverride = (dir_ / "Logs").string();
    StartLogKeeper(options);
    // A second start while one keeper runs throws.
    EXPECT_THROW(StartLogKeeper(options), std::logic_error);
    LogMessage("message");
    LogDebug("debug");
    LogTransportData(2, kDirectionIn, true, bytes);
    CoreDebug("from the core");
    StopLogKeeper();
    EXPECT_FALSE(LogKeeperRunning());
    // With no keeper, both the free function and CoreDebug drop their text, so the file still ends
    // with the close banner.
    LogMessage("dropped: no keeper");
    CoreDebug("dropped too");
    // With no keeper, this returns true even with a zero timeout.
    EXPECT_TRUE(WaitLogWritten(0));
    EXPECT_EQ(Bodies(ReadFile(LogFile())),
              (std::vector<std::string>{kStartBanner, "message", "Debug: debug", "2\tIn\tOK\tAB ",
                                        "Debug: from the core", kCloseBanner}));
}

}  // namespace
}  // namespace trelon
