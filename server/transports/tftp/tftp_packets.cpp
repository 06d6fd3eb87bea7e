/*
 * Builds and parses the TFTP packets of a read by appending big-endian words and zero-terminated
 * texts to a byte vector. The parse only labels a datagram and points into it, so a parsed
 * packet's Payload is a view of the given bytes and is valid only while they live.
 */
#include "transports/tftp/tftp_packets.h"

namespace trelon {

namespace {

// High byte first: 0x0104 gives the bytes 1, 4.
void PutWord(TBytes& out, uint16_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v & 0xFF));
}

void PutText(TBytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// The caller keeps at + 1 inside b; ParseTftpPacket checks for four bytes before reading two
// words.
uint16_t WordAt(std::span<const uint8_t> b, size_t at) {
    return uint16_t((b[at] << 8) | b[at + 1]);
}

}  // namespace

std::string RequestFileName(std::span<const uint8_t> request) {
    // The high nibble is written first, so the byte 10 gives "0A".
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string name = "=";
    for (uint8_t b : request) {
        name += kDigits[b >> 4];
        name += kDigits[b & 0x0F];
    }
    return name;
}

TBytes TftpReadRequest(const std::string& name) {
    TBytes out;
    PutWord(out, kTftpOpRead);
    PutText(out, name);
    PutText(out, "octet");
    return out;
}

TBytes TftpAck(uint16_t block) {
    TBytes out;
    PutWord(out, kTftpOpAck);
    PutWord(out, block);
    return out;
}

TBytes TftpErrorPacket(uint16_t code, const std::string& message) {
    TBytes out;
    PutWord(out, kTftpOpError);
    PutWord(out, code);
    PutText(out, message);
    return out;
}

TTftpPacket ParseTftpPacket(std::span<const uint8_t> datagram) {
    TTftpPacket p;
    if (datagram.size() < 4) return p;
    p.Opcode = WordAt(datagram, 0);
    p.Block = WordAt(datagram, 2);
    // This may be empty, as in a data block of 0 bytes that ends a file whose size is a multiple
    // of 512.
    p.Payload = datagram.subspan(4);
    if (p.Opcode == kTftpOpData)
        p.Kind = TTftpPacketKind::Data;
    else if (p.Opcode == kTftpOpError)
        p.Kind = TTftpPacketKind::Error;
    else
        p.Kind = TTftpPacketKind::Other;
    return p;
}

}  // namespace trelon
