#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The media credentials of one call session as the server issues them at run time; the client never
// stores them.
struct CallCredentials {
    // "tencent", "amazon", anything else the LiveKit server; "local" when absent.
    QString provider = QStringLiteral("local");
    std::optional<QString> url; // LiveKit server address
    std::optional<QString> token; // LiveKit access token
    std::optional<qint64> sdkAppId; // TRTC application id
    std::optional<qint64> roomId; // TRTC numeric room id
    std::optional<QString> userId; // TRTC user id
    std::optional<QString> userSig; // TRTC user signature
    // Chime meeting and attendee descriptions, passed through untouched.
    std::optional<QJsonObject> meeting;
    std::optional<QJsonObject> attendee;

    // Throws JsonKindError on a value of the wrong kind.
    static CallCredentials fromJson(const QJsonObject &o);

    bool operator==(const CallCredentials &) const = default;
};
