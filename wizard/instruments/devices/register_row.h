// One row of a device's register map as data: what an operation asks of the device and how
// its queries are named in the status bar and the log. The device classes keep their maps
// as tables of these rows.
#pragma once

#include <QStringView>

#include "modbus_codes.h"

namespace trelon::wizard {

// The Modbus request an operation makes.
enum class TRegFunction {
    ReadCoils,     // ReadHoldBins
    ReadInput,     // ReadInputRegs
    ReadHolding,   // ReadHoldRegs
    WriteHolding,  // WriteHoldRegs
    WriteCoil,     // WriteHoldBins
};

struct TRegisterRow {
    QStringView Description;  // the query's name, at most 50 characters
    TRegFunction Function;
    int Register;         // the first register or coil, as passed to the server
    MBDataType DataType;  // of reads, and the type written values take; unused for coils
    int Count = 1;        // values read
    bool Logged = true;   // every answer logged, not only with the full log on
};

}  // namespace trelon::wizard
