/*
 * Starts the simulator with its line directory, name and speed, and reads its first output line to
 * learn the port, which is the last blank-separated word. The destructor asks it to quit on
 * standard input and kills it if it will not.
 */
#include "rig_process.h"

#include <stdexcept>

#include "private_bus.h"

namespace trelon::bench {

const std::array<TRigDevice, 4> kRigDevices = {{
    {"fz", 1, {false, 0x8006, dtUnsignedDoubleWord, 1}},   // secondary serial number
    {"imr", 3, {false, 0x8006, dtUnsignedDoubleWord, 1}},  // quartz frequency
    {"ipt", 4, {true, 0xC000, dtSingle, 1}},               // current of channel 1
    {"usi", 5, {true, 0x8000, dtUnsignedDoubleWord, 1}},   // pulses of input 1
}};

TRigProcess::TRigProcess(const QString& binary, const std::filesystem::path& dir,
                         const QString& name, int baud, const QStringList& more) {
    process_.start(binary, QStringList{"--dir", QString::fromStdString(dir.string()), "--name",
                                       name, "--baud", QString::number(baud)} +
                               more);
    QByteArray out;
    // Output is gathered until a line break arrives or the process has stopped.
    test::WaitUntil([&] {
        out += process_.readAllStandardOutput();
        return process_.state() == QProcess::NotRunning || out.contains('\n');
    });
    // Fewer than two words on the first line, including no output before exit, throws.
    QList<QByteArray> words = out.left(out.indexOf('\n')).split(' ');
    if (words.size() < 2) throw std::runtime_error("rigsim printed no port: " + out.toStdString());
    port_ = words.last().toStdString();
}

TRigProcess::~TRigProcess() {
    // The process gets five seconds to end after "quit"; the last wait collects it after a kill.
    process_.write("quit\n");
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished();
}

}  // namespace trelon::bench
