// A TFTP gateway on loopback UDP for tests: it answers read requests whose file name
// carries a request ("=" and hexadecimal digits) with the file the answer function gives,
// from the port it was addressed on, one block at a time, each acknowledged before the
// next. Knobs make it misbehave in the ways a real link does.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace trelon::sim {

using TBytes = std::vector<uint8_t>;

struct TGatewayKnobs {
    bool Drop = false;         // read requests go unanswered
    bool Duplicate = false;    // every data block is sent twice
    bool Skip = false;         // block 2 is never sent: block 3 follows block 1
    bool Error = false;        // an error packet answers every read request
    bool ForeignPort = false;  // answers come from another port than the one addressed
    int AckWaitMs = 1000;      // a block not acknowledged within this is sent again
};

class TTftpGateway {
  public:
    // The answer to a request (the bytes decoded from the file name); by default the
    // request itself.
    using TAnswerFn = std::function<TBytes(const TBytes& request)>;

    // Binds 127.0.0.1 on a port the system picks (or the port given) and starts serving.
    explicit TTftpGateway(TGatewayKnobs knobs = {}, TAnswerFn answer = {}, uint16_t port = 0);
    ~TTftpGateway();
    TTftpGateway(const TTftpGateway&) = delete;
    TTftpGateway& operator=(const TTftpGateway&) = delete;

    uint16_t Port() const { return port_; }

    // What the gateway saw: the file names asked for, and acknowledgements per block
    // number (repeats counted).
    std::vector<std::string> Names();
    int AcksOf(uint16_t block);
    int DataSent();

    // "=0103000A" -> 1, 3, 0, 10; nothing for a name that is not one.
    static std::optional<TBytes> DecodeName(const std::string& name);

  private:
    void Run();
    void Serve(const std::string& name, const void* client, unsigned clientLen);
    // Sends a data block and waits for its acknowledgement, sending it again a few times.
    bool SendBlock(uint16_t number, const uint8_t* data, size_t size, const void* client,
                   unsigned clientLen);
    bool WaitAck(uint16_t number, int timeoutMs);
    // Counts an acknowledgement; its block number, or -1 for another packet.
    int CountAck(const uint8_t* datagram, long size);

    const TGatewayKnobs knobs_;
    const TAnswerFn answer_;
    int fd_ = -1;
    int foreignFd_ = -1;
    int stopFd_ = -1;
    uint16_t port_ = 0;
    std::mutex mutex_;
    std::vector<std::string> names_;
    std::vector<int> acks_;
    int dataSent_ = 0;
    std::thread thread_;
};

}  // namespace trelon::sim
