/*
 * Runs a task on the main thread and waits. The call is direct when already there, or when there
 * is no application or receiver; otherwise it is queued through the receiver.
 */
#include "UiThreadCall.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace tavrel::shell {

bool OnUiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

void RunOnUiThreadBlocking(QObject* receiver, const std::function<void()>& task) {
    if (OnUiThread() || receiver == nullptr) {
        task();
        return;
    }
    // Capturing task by reference is sound only because this call blocks until the task has run.
    QMetaObject::invokeMethod(
        receiver, [&task] { task(); }, Qt::BlockingQueuedConnection);
}

}  // namespace tavrel::shell
