#pragma once

#include "mobile/models/user.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

// "direction": 1 incoming, 3 missed, anything else outgoing.
enum class CallType { incoming, outgoing, missed };
// "media": 2 video, anything else voice.
enum class CallMedia { voice, video };

CallType callTypeFromCode(qint64 code);
int callTypeCode(CallType type);
CallMedia callMediaFromCode(qint64 code);
int callMediaCode(CallMedia media);

// One entry of the call history.
struct CallRecord {
    QString id;
    QString peerId;
    CallType type = CallType::outgoing;
    CallMedia media = CallMedia::voice;
    QDateTime startedAt; // local time
    int durationSeconds = 0;
    QString peerNickname; // trimmed
    std::optional<QString> peerAvatar; // never empty
    quint32 peerAvatarColor = 0xFF3390EC; // ARGB

    bool operator==(const CallRecord &) const = default;
};

// Throws JsonKindError on a value of the wrong kind.
CallRecord callFromJson(const QJsonObject &o);

// The directory entry of a call's peer after this record: the record decides colour and, when it has
// them, nickname and avatar; everything else is carried over from the entry it replaces.
User rememberedCallPeer(const CallRecord &record, const std::optional<User> &previous);
