#pragma once

#include <QEvent>
#include <QObject>
#include <cstdint>

// Window messages: a number and two signed 32-bit parameters, delivered to one object first-in first-out.
constexpr int WM_USER = 0x400;

class MessageEvent : public QEvent {
public:
    MessageEvent(int msg, std::int32_t wParam, std::int32_t lParam);
    ~MessageEvent() override;

    static QEvent::Type EventType();
    // A posted message stops counting as pending once its handling starts (or when it is dropped).
    void Delivered();

    const int Msg;
    const std::int32_t WParam;
    const std::int32_t LParam;

private:
    friend void PostMessage(QObject*, int, std::int32_t, std::int32_t);
    bool Pending = false;
};

// Queues the message behind every message already waiting for any object.
void PostMessage(QObject* target, int msg, std::int32_t wParam, std::int32_t lParam);
// Delivers the message now and returns when it has been handled.
void SendMessage(QObject* target, int msg, std::int32_t wParam, std::int32_t lParam);
// Handles every waiting event, including messages posted while it runs; returns when none is left.
void ProcessPendingMessages();
// Messages posted and not yet handled or dropped.
int PendingMessageCount();

// Gives a QObject-derived window a message procedure.
template <class Base> class MessageWindow : public Base {
public:
    using Base::Base;

protected:
    virtual void WndProc(int msg, std::int32_t wParam, std::int32_t lParam) = 0;

    bool event(QEvent* e) override {
        if (e->type() == MessageEvent::EventType()) {
            auto* message = static_cast<MessageEvent*>(e);
            message->Delivered();
            WndProc(message->Msg, message->WParam, message->LParam);
            return true;
        }
        return Base::event(e);
    }
};
