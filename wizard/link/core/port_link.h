// TPortLink: the link of one port as the port page and the devices use it. It holds the
// port's Modbus link and query table and carries out the request pattern of every device
// operation: a closed link sends nothing; the QID is registered on first use (and again
// after a search has cut it away); the device address is set before each request; the
// answer goes to the handler registered with its QID and to the caller waiting for it, and
// is shown in the status bar and logged.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "query_table.h"

namespace trelon::wizard {

class TModbusLink;
class TOperatorLog;

class TPortLink : public QObject {
    Q_OBJECT
  public:
    // Issues one request on the link with the QID; false when the link did not take it.
    using TIssue = std::function<bool(TModbusLink& link, int qid)>;

    // One request of a device operation.
    struct TRequest {
        QString Description{};      // the QID's, when it is registered
        bool Logged = true;         // every answer of the QID is logged
        int Address = 0;            // the device's Modbus address
        TIssue Issue{};             // issues the request
        TAnswerHandler OnAnswer{};  // every answer of the QID from now on
        bool Wait = true;           // wait for the answer; otherwise return once it is sent
    };

    // Takes the Modbus link as its child. QID 0 is taken at once by the device search, with
    // the given handler.
    TPortLink(TModbusLink* link, TOperatorLog& log, TAnswerHandler searchAnswers = {},
              QObject* parent = nullptr);
    ~TPortLink() override;

    TModbusLink& Modbus() const { return *link_; }
    // The port's number (1, 2, ...), shown in captions and the device grid.
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    // Whether the link reported itself connected last.
    bool IsOpen() const { return open_; }
    // The link's connection changed: from its event, or told by the port's owner when a
    // call failed and no event will come. Waits end when it closes.
    void ChangeConnected(bool connected);

    // Adds a query; returns its QID, never one given before on this port. The description
    // is cut to 50 characters.
    int RegisterQuery(const QString& description, bool logged = true, TAnswerHandler handler = {});
    // Waits in the event loop until the answer to the QID has been handled. Bounded: when
    // no answer can come any more (the port closed, the server went away, the entry was
    // cut by a new search, or the time the link needs for all requests in front of this
    // one has passed) the result is mbcNoAnswer. A QID already being waited on is refused
    // with mbcERC and a log line.
    TAnswer WaitAnswer(int qid);
    bool IsWaiting(int qid) const;
    // The request pattern: mbcERC and no traffic when the link is not open or the QID's
    // previous request is still awaited; registers the QID when qid is 0 (not registered)
    // or was cut away; sets the device address; issues the request and, when asked to,
    // waits for its answer. Without waiting the result is mbcOK once the request is sent.
    TAnswer Request(int& qid, const TRequest& request);
    const TQueryTable& Queries() const { return queries_; }
    // Removes every query but QID 0 for a new search: their periodic requests are cancelled
    // and their waits end; their late answers reach nobody.
    void CutQueries();

  signals:
    // After the port's state and its waits have followed the change.
    void ConnectedChanged(bool connected);

  private:
    struct TActiveWait;

    void Dispatch(int qid, int mbAddr, int funNumber, const TVariant& value, int result);
    void EndWaits(int qid, const TAnswer& answer);
    int WaitBoundMs() const;
    TAnswer Refused(int qid, const QString& description);

    TModbusLink* link_;
    TOperatorLog& log_;
    TQueryTable queries_;
    int tag_ = 0;
    bool open_ = false;
    std::vector<TActiveWait*> waits_;
};

}  // namespace trelon::wizard
