/*
 * Registers the fake transport, fake master and dialling fake kinds with the test's factory, and
 * builds props, transports, masters and transport tasks for the model tests. Transport and Master
 * ask the factory for an ID, then look the object up by it and cast it to the fake type.
 */
#include "model_fixture.h"

namespace trelon::test {

ModelTest::ModelTest() {
    Factory().RegisterTransportKind(kFakeTransportKind,
                                    [] { return std::make_shared<TFakeTransport>(); });
    Factory().RegisterMasterKind(kFakeMasterKind, [] { return std::make_shared<TFakeMaster>(); });
    // Every dialling fake of one test shares the fixture's dials_ record, so counts and aborts add
    // up across all of them.
    Factory().RegisterTransportKind(kDiallingKind,
                                    [this] { return std::make_shared<TDiallingFake>(dials_); });
}

TVariant ModelTest::Props(const char* port, int speed, int kind) {
    return TVariant::Array(vtVariant, {TVariant(kind), TVariant(port), TVariant(speed)});
}

std::shared_ptr<TFakeTransport> ModelTest::Transport(const char* port, int speed) {
    // Equal props give back the ID of the transport already open, so two calls can share one
    // object.
    int32_t id = Factory().GetTransport(Props(port, speed));
    return std::dynamic_pointer_cast<TFakeTransport>(Factory().FindTransport(id));
}

std::shared_ptr<TFakeMaster> ModelTest::Master() {
    int32_t id =
        Factory().CreateMaster(TVariant::Array(vtVariant, {TVariant(kFakeMasterKind)}), {});
    return std::dynamic_pointer_cast<TFakeMaster>(Factory().FindMaster(id));
}

TTransportTaskPtr ModelTest::Task(const TBaseTransport&, int32_t masterID, int32_t qid, int tries) {
    auto t = std::make_unique<TBaseTransportTask>();
    t->MasterID = masterID;
    t->QID = qid;
    t->TriesLeft = tries;
    t->DataLen = 2;
    // The fake transport echoes the request, so the answer shows the QID's low byte, e.g. QID 7
    // gives {0x07, 0x55}.
    t->Data[0] = uint8_t(qid);
    t->Data[1] = 0x55;
    return t;
}

}  // namespace trelon::test
