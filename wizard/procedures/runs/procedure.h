// TProcedure: what the verification procedures share. A procedure runs on the devices of
// the verification context with the event loop running in every wait, so samples, timer
// ticks and "стоп" arrive in the middle of its steps. It therefore refuses a second start,
// tests after every wait whether it still runs and its devices are still bound as at the
// start, and ends every run with its always-afterwards steps. What a page shows comes out
// as signals; the page only shows.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "wait_tracker.h"

namespace trelon::wizard {

class TDeviceClock;
class TOperatorDialogs;
class TOperatorLog;
class TPortLink;
class TVerificationContext;
struct TMeterIdentity;
struct TRunIdentity;
struct TVerificationRecords;

// The flowmeter's identity as its page knows it now.
TMeterIdentity MeterIdentityOf(TVerificationContext& context);

// What the program's settings give a run.
struct TProcedureOptions {
    bool PlaceMetrolog = true;  // three accumulations; an abort leaves the page not done
    int DialogDelay = 10;       // seconds of the self-closing messages
    QString ReportFolder;       // with a trailing '/'
    QString SettingsFile;       // the program's settings file, read by a run as it starts
};

// The page a completed run hands over to.
enum class TNextPage { VolumeVerification, Report };

class TProcedure : public QObject {
    Q_OBJECT
  public:
    TProcedure(TVerificationContext& context, TVerificationRecords& records,
               TOperatorDialogs& dialogs, QObject* parent = nullptr);

    bool IsBusy() const { return busy_; }
    bool IsRunning() const { return running_; }
    bool IsDone() const { return done_; }
    void SetDone(bool done) { done_ = done; }
    TProcedureOptions& Options() { return options_; }
    const TProcedureOptions& Options() const { return options_; }
    // A run used as a step of another asks for no page afterwards.
    void SetPostsNavigation(bool on) { postsNavigation_ = on; }
    bool PostsNavigation() const { return postsNavigation_; }
    // "стоп": the run notices at its next test and ends.
    virtual void Stop();

  signals:
    void HintChanged(const QString& hint);
    // What the wizard's Prev and Next may do now.
    void NavigationChanged(bool prev, bool next);
    // A run started or ended: pages disable what sends requests while busy.
    void BusyChanged(bool busy);
    void RunningChanged(bool running);
    // The progress bar of the current point; maximum 0 hides it.
    void ProgressChanged(int position, int maximum);
    // A completed run hands over to the page; the wizard shows it once no wait is active.
    void PageRequested(TNextPage page);

  protected:
    // A run while it lives: Started() is false when a run of this or of any other procedure
    // of the context is under way (nothing happens then). It holds a wait scope, so that a page
    // switch asked for during the run waits for its end, and on leaving runs the always-afterwards
    // steps, also when an error escapes.
    class TRun {
      public:
        TRun(TProcedure& procedure, std::function<void()> afterwards);
        ~TRun();
        TRun(const TRun&) = delete;
        TRun& operator=(const TRun&) = delete;
        bool Started() const { return started_; }

      private:
        TProcedure& procedure_;
        std::function<void()> afterwards_;
        bool started_;
        std::optional<TWaitScope> scope_;
    };

    // Running, and every device still bound to the link and address it had when the run
    // started: the test after every wait.
    bool Continues() const;
    void SetRunning(bool running);
    // Lets one tick of the clock pass: a failed read waits for it before the next try.
    void Pause(int ms = 100);
    // The flowmeter and the simulator connected (the log names a page not ready) and the
    // flowmeter's current channel known, read when it is not yet: the channel, or -1.
    int ReadyChannel();
    // The flowmeter brought into verification mode, the run tested after every request.
    bool EnterVerificationMode();
    // A flow or volume run starts on the channel: the channel's earlier run of that kind is
    // forgotten (a run that ends without a verdict leaves none), and the identity the new
    // run measures is given, in a new session when the flowmeter is another one.
    TRunIdentity StartFlowRecord(int channel);
    TRunIdentity StartVolumeRecord(int channel);
    // The simulator answers and still simulates: a silent or stopped simulator leaves the
    // flows sampled meanwhile unproven. The log says so.
    bool SimulatorStillSimulates();
    void SetHint(const QString& hint) { emit HintChanged(hint); }
    void RequestPage(TNextPage page);

    TVerificationContext& Context() const { return context_; }
    TVerificationRecords& Records() const { return records_; }
    TOperatorDialogs& Dialogs() const { return dialogs_; }
    TOperatorLog& Log() const;
    TDeviceClock& Clock() const;

  private:
    struct TBinding {
        QPointer<TPortLink> Link;
        int Address = 0;
        bool operator==(const TBinding&) const = default;
    };
    std::array<TBinding, 4> Bindings() const;

    TVerificationContext& context_;
    TVerificationRecords& records_;
    TOperatorDialogs& dialogs_;
    TProcedureOptions options_;
    std::array<TBinding, 4> bindings_{};
    bool busy_ = false;
    bool running_ = false;
    bool done_ = false;
    bool postsNavigation_ = true;
};

// Seconds on the device clock since a start: the countdowns of the procedures are computed
// from the clock, and page timers only repaint.
class TSecondsCounter {
  public:
    explicit TSecondsCounter(const TDeviceClock& clock);
    void Restart();
    // Whole seconds since the start.
    int Elapsed() const;
    qint64 ElapsedMs() const;

  private:
    const TDeviceClock& clock_;
    qint64 start_ = 0;
};

}  // namespace trelon::wizard
