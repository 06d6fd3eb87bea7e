// The server with a test class whose objects note their release in a file, and a way for a
// test to end it from the window: the file named by TRELON_UI_REQUEST_FILE, once written,
// says how. "exit": choose "Выход"; "quit": show the window and ask the application to quit,
// as the session manager does when the session ends.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include "bus_object.h"
#include "test_host_main.h"

namespace trelon {
namespace {

class TNotedObject : public TBusObject {
  public:
    explicit TNotedObject(const TBusObjectInit& init) : TBusObject(init, {}) {}
    ~TNotedObject() override {
        QFile note(qEnvironmentVariable("TRELON_UI_RELEASE_FILE"));
        if (note.open(QIODevice::Append)) note.write("released\n");
    }
};

void TriggerAction(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* a = w->findChild<QAction*>(QString::fromLatin1(name))) a->trigger();
}

void EndOnRequest() {
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, [] {
        QFile request(qEnvironmentVariable("TRELON_UI_REQUEST_FILE"));
        if (!request.open(QIODevice::ReadOnly)) return;
        const QByteArray how = request.readAll().trimmed();
        if (how.isEmpty()) return;  // still being written
        request.remove();
        if (how == "exit") {
            TriggerAction("ExitA");
        } else if (how == "quit") {
            TriggerAction("ShowHideFormA");
            QCoreApplication::quit();
        }
    });
    poll->start(50);
}
Q_COREAPP_STARTUP_FUNCTION(EndOnRequest)

}  // namespace
}  // namespace trelon

int main(int argc, char** argv) {
    return trelon::test::RunTestHost<trelon::TNotedObject>(argc, argv,
                                                           QStringLiteral("NotedObject"));
}
