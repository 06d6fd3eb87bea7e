// The receiving side of a TFTP read: the input is a capacity and a series of datagrams, each
// a length byte and that many bytes, so that blocks come in any order, size and repetition.
// Every datagram is also read alone as a packet.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "expect.h"
#include "fuzz_input.h"
#include "transports/tftp/tftp_read_state.h"

using namespace trelon;
using fuzz::Expect;

namespace {

uint16_t WordAt(const TBytes& b, size_t at) {
    return uint16_t(b[at] << 8 | b[at + 1]);
}

void CheckPacket(std::span<const uint8_t> datagram) {
    TTftpPacket p = ParseTftpPacket(datagram);
    if (datagram.size() < 4) return Expect(p.Kind == TTftpPacketKind::Short, "a short packet read");
    Expect(p.Kind != TTftpPacketKind::Short, "a whole packet taken as short");
    Expect(p.Payload.data() == datagram.data() + 4 && p.Payload.size() == datagram.size() - 4,
           "a payload that is not the bytes after the header");
}

// The reply to a datagram is an acknowledgement of its block or an error packet on failure.
void CheckReply(const TTftpStep& step, std::span<const uint8_t> datagram) {
    if (step.Send.empty()) return;
    if (step.Failure) {
        Expect(
            step.Send.size() > 4 && WordAt(step.Send, 0) == kTftpOpError && step.Send.back() == 0,
            "a failure answered by something else than an error packet");
        return;
    }
    Expect(step.Send.size() == 4 && WordAt(step.Send, 0) == kTftpOpAck,
           "an answer that is not an acknowledgement");
    Expect(datagram[2] == step.Send[2] && datagram[3] == step.Send[3],
           "an acknowledgement of another block");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TFuzzInput in(std::span(data, size));
    // Small capacities reach the cap; 0 means the usual one.
    size_t capacity = in.Word() % 4096;
    if (capacity == 0) capacity = kMaxTftpTransfer;
    TTftpReadState state(capacity);

    // What must have been written: the payloads of the blocks that advanced the read.
    TBytes expected;
    uint16_t next = 1;
    std::span<const uint8_t> rest = in.Rest();
    while (!rest.empty()) {
        size_t n = std::min<size_t>(rest[0], rest.size() - 1);
        // A datagram the size of a whole block: the length byte 0 stands for 512 bytes.
        if (rest[0] == 0) n = std::min(kTftpBlockSize + 4, rest.size() - 1);
        // An exact copy, so that a read past the datagram is caught.
        std::vector<uint8_t> datagram(rest.begin() + 1, rest.begin() + 1 + long(n));
        rest = rest.subspan(1 + n);
        CheckPacket(datagram);

        bool wasLast = state.LastReceived();
        size_t had = state.File().size();
        TTftpStep step = state.Accept(datagram);
        CheckReply(step, datagram);
        Expect(state.File().size() <= capacity, "a file beyond the cap");
        Expect(!step.Finished || state.LastReceived(), "finished before the last block");
        Expect(!(wasLast && step.Advanced), "a block written after the last one");
        if (step.Advanced) {
            Expect(WordAt(datagram, 0) == kTftpOpData && WordAt(datagram, 2) == next,
                   "a block written out of turn");
            expected.insert(expected.end(), datagram.begin() + 4, datagram.end());
            ++next;
        } else {
            Expect(state.File().size() == had, "the file changed without a block written");
        }
        Expect(state.File() == expected, "a file that is not the blocks in turn");
        Expect(state.LastReceived() ==
                   (step.Advanced ? datagram.size() - 4 < kTftpBlockSize : wasLast),
               "the last block not told by its size");
        if (step.Failure) break;  // the read is over
    }
    return 0;
}
