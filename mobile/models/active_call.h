#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

// Local only; never sent.
enum class CallPhase { ringing, connecting, active, ended };

struct ActiveCallChanges;

// The one call in progress. Built by the call signalling; never read from JSON as a whole.
struct ActiveCall {
    QString sessionId;
    // Private call: the other party. Group call: whoever started it (the signed-in user for a call
    // placed here).
    QString peerId;
    bool isOutgoing = false;
    int media = 1; // 1 voice, 2 video
    QString conversationRef; // empty when the invitation names none
    int kind = 1; // 1 private, 2 group
    QString title; // group calls only
    QStringList memberIds; // invited
    QStringList joinedIds; // in the call
    CallPhase phase = CallPhase::ringing;
    std::optional<QString> error; // shown on the call screen
    std::optional<QDateTime> answeredAt;

    // The first six fields identify the call and never change.
    ActiveCall copyWith(const ActiveCallChanges &changes) const;

    bool operator==(const ActiveCall &) const = default;
};

// Named values of ActiveCall::copyWith; anything left out keeps the current value, and clearError
// removes the error even when an error is given as well.
struct ActiveCallChanges {
    std::optional<QString> title{};
    std::optional<QStringList> memberIds{};
    std::optional<QStringList> joinedIds{};
    std::optional<CallPhase> phase{};
    std::optional<QString> error{};
    bool clearError = false;
    std::optional<QDateTime> answeredAt{};
};

// Id lists of call frames and answers ("member_ids", "joined_ids"): the text form of every element
// of a JSON list, empty texts dropped; anything that is not a list gives an empty list.
QStringList callIdList(const QJsonValue &value);
