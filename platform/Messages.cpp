/*
 * Delivers window-style messages as Qt events of one registered type. Posted messages are counted
 * until their handling starts or they are destroyed unhandled, so ProcessPendingMessages can loop
 * until the count reaches zero.
 */
#include "Messages.h"

#include <QCoreApplication>

namespace {
// The Pending flag makes each posted message leave this count once only, whether it is handled or
// dropped.
int PendingCount = 0;
}

MessageEvent::MessageEvent(int msg, std::int32_t wParam, std::int32_t lParam)
    : QEvent(EventType()), Msg(msg), WParam(wParam), LParam(lParam) {}

MessageEvent::~MessageEvent() {
    // Qt deletes a posted event that it discards, so a dropped message also stops counting here.
    Delivered();
}

void MessageEvent::Delivered() {
    if (!Pending) return;
    Pending = false;
    --PendingCount;
}

QEvent::Type MessageEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostMessage(QObject* target, int msg, std::int32_t wParam, std::int32_t lParam) {
    auto* message = new MessageEvent(msg, wParam, lParam);
    // Sent messages never set Pending, so they leave the count untouched.
    message->Pending = true;
    ++PendingCount;
    QCoreApplication::postEvent(target, message);
}

void SendMessage(QObject* target, int msg, std::int32_t wParam, std::int32_t lParam) {
    MessageEvent message(msg, wParam, lParam);
    QCoreApplication::sendEvent(target, &message);
}

void ProcessPendingMessages() {
    // Events posted while processEvents drains the queue wait for its next pass, so pass until none is left.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    } while (PendingCount > 0);
}

int PendingMessageCount() {
    return PendingCount;
}
