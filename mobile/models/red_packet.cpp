#include "mobile/models/red_packet.h"

RedPacketData RedPacketData::bareReference(const QString &packetId)
{
    RedPacketData d;
    d.packetId = packetId;
    d.totalAmount = 0.0;
    d.remainingCount = 1;
    d.status = 1;
    return d;
}
