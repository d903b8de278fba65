#pragma once

#include "mobile/core/api/api_path.h"

#include <QString>

// The provider's older spellings of the path builder's encoders; new code builds whole paths with
// ApiPath.
namespace provider_detail {

inline QString pathSegment(const QString &id)
{
    return api_path::segment(id);
}

inline QString queryComponent(const QString &text)
{
    return api_path::queryComponent(text);
}

} // namespace provider_detail
