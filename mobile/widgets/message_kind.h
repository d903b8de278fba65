#pragma once

#include "mobile/models/message.h"

#include <QObject>
#include <QtQml/qqml.h>

// The kinds of message that a bubble draws, by name for QML. The values are MessageType's positions,
// which is what the message list's type role carries, so the two cannot drift apart.
namespace MessageKind {
Q_NAMESPACE
QML_ELEMENT

enum Kind {
    Text = int(MessageType::text),
    Image = int(MessageType::image),
    Voice = int(MessageType::voice),
    File = int(MessageType::file),
    Sticker = int(MessageType::sticker),
    RedPacket = int(MessageType::redPacket),
};
Q_ENUM_NS(Kind)
} // namespace MessageKind
