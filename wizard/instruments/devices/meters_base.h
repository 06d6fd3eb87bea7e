// TMeter: what the current meter and the pulse counter share. Each reads its four channels
// (inputs) at once, periodically for its page or once for a procedure, and the operator
// selects the channel the flowmeter is wired to. An activity step moves with every good
// reading, for the page's indicator. The periodic reading runs in the server until
// StopReading, the next start, or the device's next binding.
#pragma once

#include <array>

#include "answer_values.h"
#include "device.h"
#include "ipt_usi_map.h"

namespace trelon::wizard {

inline constexpr int kActivitySteps = 4;  // "|", "/", "--", "\"

class TMeter : public TDevice {
    Q_OBJECT
  public:
    // 1..4; 1 at start.
    int SelectedChannel() const { return selected_; }
    // False, and the selection kept, outside 1..4.
    bool SelectChannel(int channel);
    // 0..3.
    int ActivityStep() const { return activity_; }
    // Frees the periodic reading in the server; false while the link is not connected.
    bool StopReading();

  signals:
    // A reading of the four channels has been stored.
    void ValuesRead();

  protected:
    TMeter(TOperatorLog& log, const TRegisterRow& periodic, QObject* parent);

    // The handler of the readings: a good answer's values are stored, the activity step
    // moves on and ValuesRead tells.
    template <class T>
    TAnswerHandler StoreReading(std::array<T, kMeterChannels>& values) {
        return [this, &values](const TAnswer& a) {
            if (!a.Ok()) return;
            StoreNumbers(a, values);
            activity_ = (activity_ + 1) % kActivitySteps;
            emit ValuesRead();
        };
    }
    // Starts the periodic reading afresh: the one running is freed first.
    TAnswer StartPeriodic(TAnswerHandler store, bool wait);

  private:
    const TRegisterRow& periodic_;
    int selected_ = 1;
    int activity_ = 0;
};

}  // namespace trelon::wizard
