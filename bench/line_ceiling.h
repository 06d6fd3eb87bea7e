// What a serial line allows a master that ends each answer by silence: the time of one
// exchange from the frame sizes, the line speed and the transport's own waits.
#pragma once

namespace trelon::bench {

struct TExchangeShape {
    int Baud = 19200;
    int RequestBytes = 8;  // read of two holding registers
    int AnswerBytes = 9;
    int BitsPerChar = 10;  // 8N1, as the virtual line paces it
    int Multiplier = 5;    // ByteTimeoutMultiplier
};

// Milliseconds of one exchange: the pause before the request, both frames on the line and
// the silence (GapUnit x multiplier) that ends the answer. The device answers at once.
double CeilingExchangeMs(const TExchangeShape& shape);
// Exchanges per second at that time; 0 for a speed the transports do not offer.
double CeilingPerSecond(const TExchangeShape& shape);

}  // namespace trelon::bench
