#include "port_link.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>

#include "link_codes.h"
#include "modbus_link.h"
#include "operator_log.h"
#include "wait_observer.h"
#include "wait_tracker.h"

namespace trelon::wizard {

namespace {

constexpr int kWaitMarginMs = 2000;  // the server's own time around each exchange
const QString kSearchDescription = QStringLiteral("Информация о приборе");

TAnswer NoAnswer(int qid) {
    TAnswer answer;
    answer.Result = mbcNoAnswer;
    answer.Qid = qid;
    return answer;
}

}  // namespace

struct TPortLink::TActiveWait {
    explicit TActiveWait(int qid) : Qid(qid) {}
    int Qid;
    bool Done = false;
    bool TimedOut = false;
    TAnswer Answer;
    QEventLoop Loop;
};

TPortLink::TPortLink(TModbusLink* link, TOperatorLog& log, TAnswerHandler searchAnswers,
                     QObject* parent)
    : QObject(parent), link_(link), log_(log) {
    link_->setParent(this);
    queries_.Register(kSearchDescription, true, std::move(searchAnswers));
    connect(link_, &TModbusLink::OnExchange, this, &TPortLink::Dispatch);
    connect(link_, &TModbusLink::OnChangeConnected, this, &TPortLink::ChangeConnected);
}

TPortLink::~TPortLink() {
    // Waits are never active here: port removal and the close wait until they are over.
    EndWaits(-1, NoAnswer(-1));
}

void TPortLink::ChangeConnected(bool connected) {
    open_ = connected;
    // Requests still queued were dropped: their waits end now.
    if (!connected) EndWaits(-1, NoAnswer(-1));
    emit ConnectedChanged(connected);
}

int TPortLink::RegisterQuery(const QString& description, bool logged, TAnswerHandler handler) {
    return queries_.Register(description, logged, std::move(handler));
}

bool TPortLink::IsWaiting(int qid) const {
    return std::any_of(waits_.begin(), waits_.end(),
                       [qid](const TActiveWait* w) { return w->Qid == qid; });
}

int TPortLink::WaitBoundMs() const {
    const int perRequest = std::max(1, link_->Retries()) * link_->AnswerDelay() + kWaitMarginMs;
    return perRequest * std::max(1, link_->Outstanding());
}

TAnswer TPortLink::Refused(int qid, const QString& description) {
    log_.AddLog(QStringLiteral("Запрос \"%1\" уже ожидает ответа").arg(description));
    TAnswer answer;
    answer.Qid = qid;
    return answer;
}

TAnswer TPortLink::WaitAnswer(int qid) {
    TQueryInfo* query = queries_.Find(qid);
    if (!query) return NoAnswer(qid);
    const QString description = query->Description;
    if (IsWaiting(qid)) return Refused(qid, description);
    query->LastResult = kWaitingResult;
    if (!open_) {
        query->LastResult = mbcNoAnswer;
        return NoAnswer(qid);
    }
    TActiveWait wait(qid);
    waits_.push_back(&wait);
    QTimer bound;
    bound.setSingleShot(true);
    // An answer may have come while a nested wait keeps this one from returning: the
    // bound then changes nothing.
    connect(&bound, &QTimer::timeout, &wait.Loop, [&wait, qid] {
        if (wait.Done) return;
        wait.Done = true;
        wait.TimedOut = true;
        wait.Answer = NoAnswer(qid);
        wait.Loop.quit();
    });
    const int boundMs = WaitBoundMs();
    bound.start(boundMs);
    {
        TWaitScope scope;
        TObservedWait observed(TWaitKind::Answer);
        wait.Loop.exec();
    }
    waits_.erase(std::find(waits_.begin(), waits_.end(), &wait));
    if (wait.TimedOut)
        log_.AddLog(QStringLiteral("%1: %2 (нет ответа за %3 с)")
                        .arg(description, ResultText(mbcNoAnswer))
                        .arg(boundMs / 1000));
    if (TQueryInfo* q = queries_.Find(qid)) q->LastResult = wait.Answer.Result;
    return wait.Answer;
}

void TPortLink::EndWaits(int qid, const TAnswer& answer) {
    for (TActiveWait* w : waits_)
        if ((qid < 0 || w->Qid == qid) && !w->Done) {
            w->Done = true;
            w->Answer = answer;
            w->Answer.Qid = w->Qid;
            w->Loop.quit();
        }
}

TAnswer TPortLink::Request(int& qid, const TRequest& request) {
    if (!open_) return TAnswer{};
    // A QID cut away by a search since the caller got it is registered anew.
    if (qid == 0 || !queries_.Find(qid)) qid = RegisterQuery(request.Description, request.Logged);
    const int id = qid;
    if (IsWaiting(id)) return Refused(id, request.Description);
    queries_.Find(id)->Handler = request.OnAnswer;
    TAnswer sent;
    sent.Qid = id;
    if (!link_->SetDeviceAddres(request.Address) || !request.Issue(*link_, id)) return sent;
    if (request.Wait) return WaitAnswer(id);
    sent.Result = mbcOK;
    return sent;
}

void TPortLink::Dispatch(int qid, int mbAddr, int funNumber, const TVariant& value, int result) {
    TQueryInfo* query = queries_.Find(qid);
    if (!query) return;  // cut away by a new search, or never given out: nobody gets it
    query->LastResult = result;
    const TAnswerHandler handler = query->Handler;
    const QString description = query->Description;
    const bool logged = query->Logged;
    const TAnswer answer{result, value, mbAddr, qid, funNumber};
    // The handler may start a new search, which cuts the table: nothing of the entry is
    // used after it.
    if (handler) handler(answer);
    const QString text = description + QStringLiteral(": ") + ResultText(result);
    log_.ShowStatus(text);
    if (logged || log_.FullLog()) log_.AddLog(QString::number(mbAddr) + u':' + text);
    EndWaits(qid, answer);
}

void TPortLink::CutQueries() {
    for (int qid : queries_.CutToFirst()) {
        // Periodic requests of the cut QIDs would go on answering for nobody.
        if (open_) link_->FreeTask(qid);
        EndWaits(qid, NoAnswer(qid));
    }
}

}  // namespace trelon::wizard
