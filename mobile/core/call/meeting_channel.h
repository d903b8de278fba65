#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

// The way to the native meeting bridge, which lives outside the client: named methods with map
// arguments on one channel, and a stream of events on another. Values travel as the toolkit's plain
// variants (maps, lists, texts, numbers, flags).

class MeetingEventSubscription {
public:
    virtual ~MeetingEventSubscription() = default;
    virtual QCoro::Task<void> cancel() = 0;
};

class MeetingChannel {
public:
    inline static const QString kMethods = QStringLiteral("tavro/chime_meetings");
    inline static const QString kEvents = QStringLiteral("tavro/chime_meetings_events");

    virtual ~MeetingChannel() = default;
    // Completes with the bridge's answer, or throws when the bridge refuses or has no such method.
    virtual QCoro::Task<QVariant> invoke(QString method, QVariant arguments) = 0;
    // Every event of the stream goes to `onEvent` on the event loop until the subscription is cancelled.
    virtual std::shared_ptr<MeetingEventSubscription> listen(std::function<void(const QVariant &)> onEvent)
        = 0;
};
