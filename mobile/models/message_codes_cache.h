#pragma once

#include "mobile/models/message.h"

#include <QtGlobal>
#include <algorithm>

// Wire codes of the message enumerations as the message cache stores them: the position plus one,
// clamped into range when read back.
namespace cachecode {

inline int typeCode(MessageType t)
{
    return static_cast<int>(t) + 1;
}
inline int statusCode(MessageStatus s)
{
    return static_cast<int>(s) + 1;
}

inline MessageType typeFromCode(qint64 code)
{
    return static_cast<MessageType>(std::clamp<qint64>(code, 1, typeCode(MessageType::redPacket)) - 1);
}

inline MessageStatus statusFromCode(qint64 code)
{
    return static_cast<MessageStatus>(std::clamp<qint64>(code, 1, statusCode(MessageStatus::read)) - 1);
}

} // namespace cachecode
