#pragma once
// Work handed from any thread to the user-interface thread. Calls run there one at a time, in
// the order they were posted, each only while its context object (which lives on the
// user-interface thread) still exists; a call whose context is gone is dropped, which destroys
// what it captured. The call crosses threads through a lock of ours and a queued signal whose
// event carries no data of ours, so a thread checker sees the ordering as well.
#include <QObject>
#include <functional>

namespace platform {

void PostCall(QObject* context, std::function<void()> call);

namespace detail {

// Lives on the application's thread; each Pending() runs the oldest posted call.
class CallPump : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CallPump() override;

signals:
    void Pending();
};

}  // namespace detail
}  // namespace platform
