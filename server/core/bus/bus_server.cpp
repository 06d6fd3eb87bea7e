/*
 * Serves the factory path and every object beneath it as one virtual object on a bus connection.
 * handleMessage routes each method call by path to the factory or to a created object, refuses
 * callers other than the owner of a non-public object, and passes property calls to
 * HandleProperties and all others to Dispatch. CreateObject builds an object from a registered
 * class, stores it under a numbered path and watches the caller's bus name, so that the caller's
 * leaving releases its objects through ReleaseOwner. A single-shot idle timer, armed whenever no
 * object remains, emits Idle unless an object is created first.
 */
#include "bus_server.h"

#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDebug>

#include "bus/wire_value.h"
#include "bus_codec.h"

namespace trelon {

namespace {

// An activated server ends this long after its last object went, or after start when
// no object is ever made (a client that only echoed).
constexpr int kIdleGraceMs = 1000;
// The longer grace is used by Start while no object exists yet, giving a first client time to call
// CreateObject; the shorter kIdleGraceMs applies once the last object is released.
constexpr int kFirstUseGraceMs = 30000;
const QString kPropertiesIface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIntrospectIface = QStringLiteral("org.freedesktop.DBus.Introspectable");
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

// The class factory at /TrelonSrv: anyone may call it.
class TFactoryObject : public TBusObject {
  public:
    // CreateObject is forwarded to the server, Echo replies with its first argument unchanged, and
    // ObjectCount is read from the server on every Get rather than stored.
    TFactoryObject(const TBusObjectInit& init, std::function<void(TBusCall&)> create)
        : TBusObject(init, {QStringLiteral("TrelonSrv.Factory")}) {
        const QString iface = QStringLiteral("TrelonSrv.Factory");
        AddMethod(iface, QStringLiteral("CreateObject"), std::move(create));
        AddMethod(iface, QStringLiteral("Echo"), [](TBusCall& c) { c.Reply({c.Args()[0]}); });
        AddProperty(iface, QStringLiteral("ObjectCount"),
                    [this] { return QVariant(Server()->ObjectCount()); });
    }
};

// A call sent without expecting a reply gets no error message either; the error is simply dropped.
void SendError(const QDBusConnection& bus, const QDBusMessage& msg, const QString& name,
               const QString& text) {
    if (msg.isReplyRequired()) bus.send(msg.createErrorReply(name, text));
}

}  // namespace

// Wire types are registered before anything is decoded. The factory gets an empty owner and the
// factory path. The owner watcher reports only unregistrations, so a client leaving the bus runs
// ReleaseOwner for its name. The timeout handler checks objects_ again, so an object created after
// the timer started suppresses Idle.
TBusServer::TBusServer(QDBusConnection bus, QObject* parent)
    : QDBusVirtualObject(parent), bus_(bus), ownerWatcher_(this) {
    RegisterWireTypes();
    factory_ = std::make_unique<TFactoryObject>(
        TBusObjectInit{bus_, QString(), QLatin1String(kFactoryPath), this},
        [this](TBusCall& c) { CreateObject(c); });
    ownerWatcher_.setConnection(bus_);
    ownerWatcher_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&ownerWatcher_, &QDBusServiceWatcher::serviceUnregistered, this,
            [this](const QString& owner) { ReleaseOwner(owner); });
    idleTimer_.setSingleShot(true);
    connect(&idleTimer_, &QTimer::timeout, this, [this] {
        if (objects_.empty()) emit Idle();
    });
}

// Releasing here lets each object's destructor do its own cleanup while the server and connection
// still exist.
TBusServer::~TBusServer() {
    ReleaseAll();
}

QStringList TBusServer::KnownProgIds() {
    return {QStringLiteral("TrelonSrv.MBComMaster"), QStringLiteral("TrelonSrv.BBComMaster"),
            QStringLiteral("TrelonSrv.AnyMaster"), QStringLiteral("TrelonSrv.AnyTransport")};
}

// The map key is the prefix plus the class name, which is the prog id a client passes to
// CreateObject.
void TBusServer::RegisterClass(const QString& className, TFactoryFn create) {
    classes_[QStringLiteral("TrelonSrv.") + className] = {className, std::move(create)};
}

// On failure error is set and false returned. The subtree is registered with SubPath so every path
// beneath the factory path reaches handleMessage; the service name is then claimed without
// queueing or replacement, and if that fails the path is unregistered again so nothing is left
// behind.
bool TBusServer::Start(QString* error) {
    if (!bus_.isConnected()) {
        *error = QStringLiteral("no connection to the session bus: ") + bus_.lastError().message();
        return false;
    }
    if (!bus_.registerVirtualObject(QLatin1String(kFactoryPath), this, QDBusConnection::SubPath)) {
        *error = QStringLiteral("cannot register the object ") + kFactoryPath;
        return false;
    }
    auto reply = bus_.interface()->registerService(QLatin1String(kServiceName),
                                                   QDBusConnectionInterface::DontQueueService,
                                                   QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        *error = QStringLiteral("the name %1 is taken by another server").arg(kServiceName);
        bus_.unregisterObject(QLatin1String(kFactoryPath));
        return false;
    }
    if (objects_.empty()) idleTimer_.start(kFirstUseGraceMs);
    return true;
}

// Each ReleaseObject erases its entry, so taking the last key each time shrinks the map until the
// loop ends.
void TBusServer::ReleaseAll() {
    while (!objects_.empty()) ReleaseObject(std::prev(objects_.end())->first);
}

// The factory path returns the factory's XML plus one child node per distinct third '/' section of
// the object paths; an object's own path returns its XML; any other path is treated as a folder
// and lists the last section of each object path beneath it, or nothing when none match.
QString TBusServer::introspect(const QString& path) const {
    if (path == QLatin1String(kFactoryPath)) {
        QString xml = factory_->IntrospectionXml();
        QSet<QString> classes;
        for (const auto& [p, obj] : objects_) classes.insert(p.section('/', 2, 2));
        for (const QString& c : classes) xml += QStringLiteral("<node name=\"%1\"/>").arg(c);
        return xml;
    }
    auto it = objects_.find(path);
    if (it != objects_.end()) return it->second->IntrospectionXml();
    // A class folder lists its objects.
    QString xml;
    for (const auto& [p, obj] : objects_)
        if (p.startsWith(path + '/'))
            xml += QStringLiteral("<node name=\"%1\"/>").arg(p.section('/', -1));
    return xml;
}

// Returning false hands signals and introspection back to Qt; every other call is answered here,
// errors included, so true is returned for all of them.
bool TBusServer::handleMessage(const QDBusMessage& msg, const QDBusConnection& connection) {
    Q_UNUSED(connection);
    if (msg.type() != QDBusMessage::MethodCallMessage) return false;
    if (msg.interface() == kIntrospectIface) return false;  // Qt answers from introspect()
    TBusObject* obj = nullptr;
    if (msg.path() == QLatin1String(kFactoryPath)) {
        obj = factory_.get();
    } else if (auto it = objects_.find(msg.path()); it != objects_.end()) {
        obj = it->second.get();
    }
    if (!obj) {
        SendError(bus_, msg, QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                  QStringLiteral("No such object path '%1'").arg(msg.path()));
        return true;
    }
    // Owner is the Sender of the CreateObject call that made the object, so a non-public object
    // answers only the client that created it.
    if (!obj->Public() && msg.service() != obj->Owner()) {
        SendError(bus_, msg, QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                  QStringLiteral("%1 belongs to another client").arg(msg.path()));
        return true;
    }
    if (msg.interface() == kPropertiesIface)
        HandleProperties(*obj, msg);
    else
        Dispatch(*obj, msg);
    return true;
}

void TBusServer::Dispatch(TBusObject& obj, const QDBusMessage& msg) {
    const TBusMethodSpec* spec = nullptr;
    const TBusObject::TMethod* method = obj.FindMethod(msg.interface(), msg.member(), &spec);
    if (!method) {
        SendError(bus_, msg, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                  QStringLiteral("No method %1 in interface '%2' of %3")
                      .arg(msg.member(), msg.interface(), msg.path()));
        return;
    }
    // The signature must match exactly before decoding; for example a method taking (si) called
    // with (s) gets InvalidArgs naming both signatures.
    if (msg.signature() != spec->InSignature()) {
        SendError(bus_, msg, kInvalidArgs,
                  QStringLiteral("%1 takes (%2), not (%3)")
                      .arg(msg.member(), spec->InSignature(), msg.signature()));
        return;
    }
    QVariantList args;
    QString error;
    if (!DecodeBusArgs(msg.arguments(), spec->In, args, &error)) {
        SendError(bus_, msg, kInvalidArgs, msg.member() + QStringLiteral(": ") + error);
        return;
    }
    TBusCall call(bus_, msg, args, spec->Out);
    // A copy, since the handler may destroy the object that holds it (Release).
    const TBusObject::TMethod handler = *method;
    try {
        handler(call);
        // A handler that neither answered nor delayed gets an empty reply, so each undelayed call
        // is answered; a delayed call is left to the holder of the TBusReply handle.
        // EBusInvalidArgs becomes InvalidArgs and any other std::exception a server error; after
        // an earlier answer these are ignored by TBusReply.
        if (!call.Delayed() && !call.Answered()) call.Reply();
    } catch (const EBusInvalidArgs& e) {
        call.Error(kInvalidArgs, QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        call.Fail(QString::fromUtf8(e.what()));
    }
}

// GetAll with an empty interface name gathers the readable properties of every interface, and with
// a name only that interface's; each value is encoded to its declared signature.
void TBusServer::HandleProperties(TBusObject& obj, const QDBusMessage& msg) {
    const QVariantList a = msg.arguments();
    const QString member = msg.member();
    auto fail = [&](const QString& name, const QString& text) { SendError(bus_, msg, name, text); };
    auto reply = [&](const QVariantList& outs) {
        if (msg.isReplyRequired()) bus_.send(msg.createReply(outs));
    };
    try {
        if (member == QLatin1String("GetAll") && msg.signature() == QLatin1String("s")) {
            QVariantMap all;
            for (const TBusInterfaceSpec* i : obj.Interfaces()) {
                if (!a[0].toString().isEmpty() && i->Name != a[0].toString()) continue;
                for (const TBusPropertySpec& p : i->Properties)
                    if (p.Readable)
                        all[p.Name] = EncodeBusArg(obj.GetProperty(i->Name, p.Name), p.Signature);
            }
            reply({QVariant::fromValue(all)});
            return;
        }
        // Get and Set are recognised only with the exact signatures ss and ssv, which also
        // guarantees that the arguments indexed below exist; anything else is InvalidArgs.
        const bool isGet = member == QLatin1String("Get") && msg.signature() == QLatin1String("ss");
        const bool isSet =
            member == QLatin1String("Set") && msg.signature() == QLatin1String("ssv");
        if (!isGet && !isSet) {
            fail(kInvalidArgs, QStringLiteral("bad call of %1.%2").arg(kPropertiesIface, member));
            return;
        }
        QString iface;
        // FindProperty also returns the interface the property was found in, which Get and Set
        // then pass to the object.
        const TBusPropertySpec* p = obj.FindProperty(a[0].toString(), a[1].toString(), &iface);
        if (!p) {
            fail(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                 QStringLiteral("No property %1 on %2").arg(a[1].toString(), msg.path()));
            return;
        }
        if (isGet) {
            if (!p->Readable) {
                fail(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                     QStringLiteral("Property %1 is write-only").arg(p->Name));
                return;
            }
            // The encoded value is wrapped in QDBusVariant so the reply carries signature v.
            reply({QVariant::fromValue(
                QDBusVariant(EncodeBusArg(obj.GetProperty(iface, p->Name), p->Signature)))});
            return;
        }
        if (!p->Writable) {
            fail(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
                 QStringLiteral("Property %1 is read-only").arg(p->Name));
            return;
        }
        QVariant value;
        QString error;
        // The Set value is unwrapped from its variant and decoded against the property's
        // signature, so a wrong type is refused before SetProperty runs.
        if (!DecodeBusArg(a[2].value<QDBusVariant>().variant(), p->Signature, value, &error)) {
            fail(kInvalidArgs, p->Name + QStringLiteral(": ") + error);
            return;
        }
        obj.SetProperty(iface, p->Name, value);
        reply({});
    } catch (const EBusInvalidArgs& e) {
        fail(kInvalidArgs, QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        fail(QLatin1String(kServerErrorName), QString::fromUtf8(e.what()));
    }
}

// An unknown prog id gets ClassNotRegistered and creates nothing. Paths take the form factory
// path, prog id, then a per-class counter that never reuses numbers: the first AnyMaster gets
// .../TrelonSrv.AnyMaster/1, the next /2, even if /1 was released. The caller's Sender becomes the
// owner, the idle timer stops, the owner is watched, and the reply is the new object path.
void TBusServer::CreateObject(TBusCall& call) {
    const QString progId = call.Str(0);
    auto it = classes_.find(progId);
    if (it == classes_.end()) {
        call.Error(QStringLiteral("TrelonSrv.Error.ClassNotRegistered"),
                   QStringLiteral("Class not registered: %1").arg(progId));
        return;
    }
    const QString& className = it->first;
    const QString path = QStringLiteral("%1/%2/%3")
                             .arg(QLatin1String(kFactoryPath), className)
                             .arg(++counters_[className]);
    std::unique_ptr<TBusObject> obj = it->second({bus_, call.Sender(), path, this});
    // An object whose class declares members without handlers is still created; the gap is only
    // logged.
    if (QStringList missing = obj->MissingHandlers(); !missing.isEmpty())
        qCritical() << className << "has no handlers for" << missing;
    objects_[path] = std::move(obj);
    idleTimer_.stop();
    WatchOwner(call.Sender());
    call.Reply({QVariant::fromValue(QDBusObjectPath(path))});
}

// An unknown path is ignored. The entry is erased before the object is destroyed, so while its
// destructor runs the path no longer resolves. The owner's watch is dropped only when no remaining
// object shares that owner, and the idle timer is rearmed if the map is now empty.
void TBusServer::ReleaseObject(const QString& path) {
    auto it = objects_.find(path);
    if (it == objects_.end()) return;
    const QString owner = it->second->Owner();
    std::unique_ptr<TBusObject> obj = std::move(it->second);
    objects_.erase(it);
    obj.reset();  // the class does its own releasing in its destructor
    bool ownerLeft = false;
    // ownerLeft turns true as soon as any remaining object has the same owner.
    for (const auto& [p, o] : objects_) ownerLeft = ownerLeft || o->Owner() == owner;
    if (!ownerLeft) ownerWatcher_.removeWatchedService(owner);
    CheckIdle();
}

// Paths are collected first because ReleaseObject erases from objects_; they are then released in
// reverse path order.
void TBusServer::ReleaseOwner(const QString& owner) {
    std::vector<QString> paths;
    for (const auto& [p, o] : objects_)
        if (o->Owner() == owner) paths.push_back(p);
    for (auto p = paths.rbegin(); p != paths.rend(); ++p) ReleaseObject(*p);
}

// Each owner is watched once. The asynchronous NameHasOwner covers an owner that left before the
// watch existed: a valid false answer releases its objects, and the watcher deletes itself
// afterwards.
void TBusServer::WatchOwner(const QString& owner) {
    if (ownerWatcher_.watchedServices().contains(owner)) return;
    ownerWatcher_.addWatchedService(owner);
    // The owner may have gone before the watch was in place: ask once, without blocking.
    auto* w = new QDBusPendingCallWatcher(
        bus_.interface()->asyncCall(QStringLiteral("NameHasOwner"), owner), this);
    connect(w, &QDBusPendingCallWatcher::finished, this, [this, w, owner] {
        QDBusPendingReply<bool> r = *w;
        if (r.isValid() && !r.value()) ReleaseOwner(owner);
        w->deleteLater();
    });
}

// Only an empty map rearms the short grace; otherwise the timer is left as it is.
void TBusServer::CheckIdle() {
    if (objects_.empty()) idleTimer_.start(kIdleGraceMs);
}

}  // namespace trelon
