// The TFTP transport (kind 3): every exchange is one TFTP read whose file name carries the
// request and whose content is the answer, directly or through a SOCKS version 5 relay. Each
// exchange opens and closes its own sockets, with the settings current when it was queued.
// Host names are looked up when the transport opens, never in an exchange.
#pragma once

#include "core/model/base_transport.h"
#include "transports/tftp/tftp_client.h"
#include "transports/tftp/tftp_props.h"

namespace trelon {

struct TTrivialFTPTransportTask : TBaseTransportTask {
    TTftpSettings Settings;  // copied from the transport when the task is queued
};

class TTrivialFTPTransport : public TBaseTransport {
  public:
    TTrivialFTPTransport();
    ~TTrivialFTPTransport() override;

    TTransportTaskPtr NewTask() override;
    // One attempt, the settings of now copied into the task.
    bool AddTask(TTransportTaskPtr& task) override;
    // Props that are not valid are refused with a log record and change nothing.
    void SetProps(const TVariant& props) override;
    // Sends nothing; looks up the gateway's and the proxy's names. False when no valid
    // props were ever taken, or a name that must be known here has no address (logged).
    bool Connect(TEvent* abort) override;
    void Disconnect() override;
    // Same kind, host and port.
    bool SameProps(const TVariant& props) const override;

    TTftpSettings Settings() const;

  protected:
    bool ExchangeTask(TBaseTransportTask& task) override;
    void InterruptWaits() override;

  private:
    void Configure(const TTftpSettings& s);
    // Gives the client the addresses of the hosts of s from names_ (a proxy host first named
    // by later props is looked up once then). Raises EMySockError "Cannot resolve ...".
    void GiveAddresses(const TTftpSettings& s);

    // Under TasksLock().
    TTftpSettings settings_;
    bool configured_ = false;

    // Connect, then the transport's thread only (Interrupt from any).
    TMyTFTPClient client_;
    THostNames names_;
};

}  // namespace trelon
