#pragma once

#include <QString>
#include <stdexcept>

// A plain failure of the call media (missing credentials, a back-end refusing). Deliberately not an
// ApiException: the caller shows its own text ("媒体连接失败") rather than a back-end's.
class CallMediaError : public std::runtime_error {
public:
    explicit CallMediaError(const QString &message)
        : std::runtime_error(message.toStdString())
        , message(message)
    {
    }
    QString message;
};

// A join that was overtaken while it waited: a disconnect (the call ended or was dropped) or a newer
// connect (another call) ran meanwhile. What this join had connected is already released; the caller
// must not touch the call it started for, and must not hang up the newer one.
class CallMediaAborted : public std::runtime_error {
public:
    CallMediaAborted()
        : std::runtime_error("the media join was overtaken by a disconnect or a newer join")
    {
    }
};
