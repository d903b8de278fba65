#pragma once

#include <QString>
#include <optional>

// The realtime back-end the server named for this session, and the state of the outside channels.
// The WebSocket itself (its connection, attempt number and reconnect timer) is the provider's runtime
// machinery, not session state.
struct RealtimeState {
    inline static const QString kLocal = QStringLiteral("local");

    // "local", "tencent", "amazon" or whatever other text the server sent.
    QString provider = kLocal;
    // The outside channel's sign-in failure, shown by the conversation list.
    std::optional<QString> error;
    bool tencentUp = false;
    bool amazonUp = false;
};
