// The gateway as a tool: started with its knobs on the command line, it prints its port and
// serves until it is told to stop.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tftp_fixture.h"

namespace trelon::test {
namespace {

// Runs the gateway tool as a child with the given arguments and reads the number it first prints
// on stdout as its port; Port stays 0 when the pipe or that read failed.
class TGatewayTool {
  public:
    explicit TGatewayTool(const std::vector<std::string>& args) {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // The child's stdout becomes the pipe's write end, so the parent reads the port from
            // the read end.
            dup2(out[1], 1);
            close(out[0]);
            std::vector<char*> argv{const_cast<char*>(TFTP_GATEWAY_TOOL)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(TFTP_GATEWAY_TOOL, argv.data());
            _exit(127);
        }
        close(out[1]);
        FILE* in = fdopen(out[0], "r");
        unsigned port = 0;
        // fscanf waits until the tool prints a number or closes stdout, so the constructor returns
        // only after one of the two.
        if (std::fscanf(in, "%u", &port) == 1) port_ = uint16_t(port);
        std::fclose(in);
    }
    ~TGatewayTool() {
        if (pid_ <= 0) return;
        // The tool serves until it is told to stop, so the destructor sends SIGTERM and reaps the
        // child.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    uint16_t Port() const { return port_; }

  private:
    pid_t pid_ = -1;
    uint16_t port_ = 0;
};

TEST_F(TftpTest, TheGatewayToolAnswersWithTheFileItWasGiven) {
    // The tool answers with the given hex bytes whatever the request, and with --duplicate the
    // transport still yields them once.
    TGatewayTool tool({"--answer", "0A0B0C", "--duplicate"});
    ASSERT_NE(tool.Port(), 0);
    int32_t id = Factory().GetTransport(TftpProps(Direct(tool.Port(), 20000)));
    EXPECT_EQ(Exchange(id, {1, 2, 3}), TBytes({0x0A, 0x0B, 0x0C}));
}

TEST_F(TftpTest, TheGatewayToolEchoesAndTakesItsKnobs) {
    TGatewayTool echo({});
    ASSERT_NE(echo.Port(), 0);
    EXPECT_EQ(Exchange(Factory().GetTransport(TftpProps(Direct(echo.Port(), 20000))), {0xAB, 1}),
              TBytes({0xAB, 1}));
    TGatewayTool failing({"--error"});
    ASSERT_NE(failing.Port(), 0);
    EXPECT_FALSE(Exchange(Factory().GetTransport(TftpProps(Direct(failing.Port(), 20000))), {1}));
}

}  // namespace
}  // namespace trelon::test
