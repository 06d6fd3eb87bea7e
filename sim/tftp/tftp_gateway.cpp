/*
 * A TFTP server on the loopback address whose read requests carry their payload as a hex name. Run
 * counts every ACK, records each requested name and passes the request to Serve. Serve decodes it,
 * runs it through the answer callback and sends it in blocks with SendBlock and WaitAck, resending
 * each block until its ACK arrives. The knobs inject faults: error replies, no reply, a skipped
 * block, doubled packets, and replies from another port. Names, ACK counts and the data count are
 * shared with other threads under one mutex.
 */
#include "tftp_gateway.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace trelon::sim {

namespace {

// TFTP data block size; a block shorter than this marks the end of a file.
constexpr size_t kBlock = 512;
// Each block is sent at most this many times before the transfer gives up.
constexpr int kSends = 3;

int OpenLoopbackUdp(uint16_t port) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("gateway: socket failed");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which LocalPort then reads back.
    a.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        throw std::runtime_error("gateway: bind failed: " + std::string(std::strerror(errno)));
    }
    return fd;
}

uint16_t LocalPort(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

}  // namespace

TTftpGateway::TTftpGateway(TGatewayKnobs knobs, TAnswerFn answer, uint16_t port)
    : knobs_(knobs), answer_(std::move(answer)) {
    fd_ = OpenLoopbackUdp(port);
    // A second socket on its own port, used as the reply source when ForeignPort is set; WaitAck
    // also listens for ACKs on it.
    foreignFd_ = OpenLoopbackUdp(0);
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    port_ = LocalPort(fd_);
    thread_ = std::thread([this] { Run(); });
}

TTftpGateway::~TTftpGateway() {
    uint64_t one = 1;
    (void)!write(stopFd_, &one, sizeof one);
    thread_.join();
    close(fd_);
    close(foreignFd_);
    close(stopFd_);
}

std::vector<std::string> TTftpGateway::Names() {
    std::lock_guard lock(mutex_);
    return names_;
}

int TTftpGateway::AcksOf(uint16_t block) {
    std::lock_guard lock(mutex_);
    return block < acks_.size() ? acks_[block] : 0;
}

int TTftpGateway::DataSent() {
    std::lock_guard lock(mutex_);
    return dataSent_;
}

std::optional<TBytes> TTftpGateway::DecodeName(const std::string& name) {
    // A valid name is "=" followed by pairs of uppercase hex digits, so its length is odd: "=0A1F"
    // gives bytes 0x0A and 0x1F, a bare "=" gives no bytes, and lowercase or unpaired digits give
    // empty.
    if (name.empty() || name[0] != '=' || name.size() % 2 == 0) return std::nullopt;
    TBytes out;
    for (size_t i = 1; i < name.size(); i += 2) {
        auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        int hi = digit(name[i]), lo = digit(name[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(uint8_t(hi * 16 + lo));
    }
    return out;
}

void TTftpGateway::Run() {
    uint8_t buffer[1024];
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        sockaddr_in client{};
        socklen_t len = sizeof client;
        ssize_t n =
            recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&client), &len);
        // Only read requests start a transfer; late acknowledgements are only counted.
        CountAck(buffer, n);
        // Opcode 1 is a TFTP read request; the name starts at byte 2 and ends at the first zero,
        // or at the end of the datagram.
        if (n < 4 || buffer[0] != 0 || buffer[1] != 1) continue;
        std::string name(reinterpret_cast<char*>(buffer) + 2,
                         strnlen(reinterpret_cast<char*>(buffer) + 2, size_t(n - 2)));
        {
            std::lock_guard lock(mutex_);
            names_.push_back(name);
        }
        // With Drop set, the name is still recorded but nothing is sent back.
        if (!knobs_.Drop) Serve(name, &client, len);
    }
}

void TTftpGateway::Serve(const std::string& name, const void* client, unsigned clientLen) {
    int out = knobs_.ForeignPort ? foreignFd_ : fd_;
    std::optional<TBytes> request = DecodeName(name);
    if (knobs_.Error || !request) {
        static const uint8_t kError[] = {0, 5, 0, 1, 'N', 'o', ' ', 'f', 'i', 'l', 'e', 0};
        sendto(out, kError, sizeof kError, 0, static_cast<const sockaddr*>(client), clientLen);
        return;
    }
    TBytes file = answer_ ? answer_(*request) : *request;
    // A file of a whole number of blocks ends with an empty block.
    size_t blocks = file.size() / kBlock + 1;
    for (size_t b = 1; b <= blocks; ++b) {
        // Skip leaves out block 2 entirely and carries on with block 3.
        if (knobs_.Skip && b == 2) continue;
        size_t from = (b - 1) * kBlock;
        size_t size = std::min(kBlock, file.size() - from);
        // A block that gets no ACK after all its resends ends the transfer.
        if (!SendBlock(uint16_t(b), file.data() + from, size, client, clientLen)) return;
    }
}

bool TTftpGateway::SendBlock(uint16_t number, const uint8_t* data, size_t size, const void* client,
                             unsigned clientLen) {
    int out = knobs_.ForeignPort ? foreignFd_ : fd_;
    // An opcode 3 data packet, with the block number big-endian in bytes 2 and 3.
    TBytes packet{0, 3, uint8_t(number >> 8), uint8_t(number & 0xFF)};
    packet.insert(packet.end(), data, data + size);
    for (int i = 0; i < kSends; ++i) {
        for (int copy = 0; copy < (knobs_.Duplicate ? 2 : 1); ++copy) {
            sendto(out, packet.data(), packet.size(), 0, static_cast<const sockaddr*>(client),
                   clientLen);
            std::lock_guard lock(mutex_);
            ++dataSent_;
        }
        // Each round waits AckWaitMs for the ACK, so a silent client costs kSends times that per
        // block.
        if (WaitAck(number, knobs_.AckWaitMs)) return true;
    }
    return false;
}

bool TTftpGateway::WaitAck(uint16_t number, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    uint8_t buffer[1024];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) return false;
        pollfd fds[3] = {{fd_, POLLIN, 0}, {foreignFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (poll(fds, 3, int(left)) <= 0) continue;
        if (fds[2].revents) return false;
        int from = fds[0].revents ? fd_ : foreignFd_;
        ssize_t n = recv(from, buffer, sizeof buffer, 0);
        // Any other ACK is still counted but does not end the wait.
        if (CountAck(buffer, n) == number) return true;
    }
}

int TTftpGateway::CountAck(const uint8_t* datagram, long size) {
    if (size < 4 || datagram[0] != 0 || datagram[1] != 4) return -1;
    uint16_t block = uint16_t((datagram[2] << 8) | datagram[3]);
    std::lock_guard lock(mutex_);
    if (acks_.size() <= block) acks_.resize(block + 1u);
    ++acks_[block];
    return block;
}

}  // namespace trelon::sim
