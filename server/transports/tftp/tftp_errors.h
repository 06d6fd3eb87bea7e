// The errors of the network components; each carries the text that the transport logs.
#pragma once

#include <stdexcept>
#include <string>

namespace trelon {

class EMySockError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class ESocksError : public EMySockError {
  public:
    using EMySockError::EMySockError;
};

class ETFTPError : public EMySockError {
  public:
    using EMySockError::EMySockError;
};

}  // namespace trelon
