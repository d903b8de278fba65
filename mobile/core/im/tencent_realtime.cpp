/*
 * Both coroutines finish without suspending; an empty result from login means success.
 */
#include "mobile/core/im/tencent_realtime.h"

QCoro::Task<std::optional<QString>> TencentRealtime::login()
{
    co_return std::nullopt;
}

QCoro::Task<void> TencentRealtime::logout()
{
    co_return;
}
