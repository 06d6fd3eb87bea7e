/*
 * Turns each datagram into a TTftpStep. Packets that are not data fail the read with a fixed text
 * and nothing to send. Data packets go through AcceptData, which alone moves the write position
 * and the end flag.
 */
#include "transports/tftp/tftp_read_state.h"

namespace trelon {

TTftpStep TTftpReadState::Accept(std::span<const uint8_t> datagram) {
    TTftpPacket p = ParseTftpPacket(datagram);
    switch (p.Kind) {
        case TTftpPacketKind::Short:
            return {{}, "TFTP"};
        case TTftpPacketKind::Error:
            return {{}, "Error"};
        case TTftpPacketKind::Other:
            return {{}, "Unexpected exception"};
        case TTftpPacketKind::Data:
            break;
    }
    return AcceptData(p);
}

TTftpStep TTftpReadState::AcceptData(const TTftpPacket& p) {
    TTftpStep step;
    if (lastReceived_) {
        // A repeat of the last block: the gateway missed the acknowledgement.
        step.Send = TftpAck(p.Block);
        step.Finished = true;
        return step;
    }
    if (p.Block == uint16_t(lastWritten_ + 1)) {
        // This is checked before writing. With a 64 KiB cap and 65536 bytes already written, a
        // 1-byte block gives 65537, sends an error packet with code 0 and fails.
        if (file_.size() + p.Payload.size() > capacity_) {
            std::string message = "Answer larger than " + std::to_string(capacity_) + " bytes";
            step.Send = TftpErrorPacket(0, message);
            step.Failure = message;
            return step;
        }
        file_.insert(file_.end(), p.Payload.begin(), p.Payload.end());
        lastWritten_ = p.Block;
        // A block shorter than 512 bytes ends the file; a 1024-byte file ends with a block of 0
        // bytes.
        lastReceived_ = p.Payload.size() < kTftpBlockSize;
        step.Advanced = true;
    } else if (p.Block > lastWritten_ + 1) {
        // Beyond a gap: neither written nor acknowledged, so the gap is never papered over.
        return step;
    }
    // The expected block and any earlier number both reach this line; an earlier one is
    // acknowledged again without Advanced, so ReadFile keeps its current deadline.
    step.Send = TftpAck(p.Block);
    return step;
}

}  // namespace trelon
