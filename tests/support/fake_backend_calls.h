#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <map>

// One call session as the fake server keeps it.
struct FakeCallSession {
    QString id;
    int kind = 1; // 1 private, 2 group
    int media = 1; // 1 voice, 2 video
    QString callerId;
    QString conversationRef; // what the caller named; the group's id for a group call
    QString title; // group calls
    QStringList memberIds; // the caller first
    QStringList joinedIds;
    QSet<QString> declined; // invitees who declined or left before joining
    QSet<QString> answered; // everyone who was in the call at some point, the caller included
    enum class State { ringing, active, ended } state = State::ringing;
    QString endedBy; // the frame type that ended it: "call.cancel", "call.reject", ...
    QDateTime startedAt;
    QDateTime answeredAt; // invalid until someone other than the caller joined
    QDateTime endedAt;
};

// One entry of a user's call history.
struct FakeCallRecord {
    QString id {}; // empty: the backend numbers it when it is added
    QString ownerId; // whose history it is
    QString peerId;
    int direction = 2; // 1 incoming, 2 outgoing, 3 missed
    int media = 1;
    QDateTime startedAt;
    int durationSeconds = 0;
};

// The call family's state inside FakeBackend.
struct FakeCallBook {
    std::map<QString, FakeCallSession> sessions;
    QList<FakeCallRecord> records; // oldest first
    qint64 nextRecordId = 1;
    // Fields every credentials answer carries besides "session_id" and "room_name" ("provider"
    // "local" unless set).
    QJsonObject credentials{{QStringLiteral("provider"), QStringLiteral("local")}};
    std::chrono::milliseconds ringTimeout{30000};
};
