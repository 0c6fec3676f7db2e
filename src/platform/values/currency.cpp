#include "platform/values/currency.h"

#include "platform/values/error.h"

#include <limits>

namespace platform {

Currency Currency::fromDecimal(const Decimal& value) {
    const Decimal r = value.rounded(4);
    Decimal::Magnitude count = r.magnitude();
    for (int s = r.scale(); s < 4; ++s)
        count *= 10;
    const auto limit = Decimal::Magnitude(std::numeric_limits<std::int64_t>::max());
    if (count > limit + (r.isNegative() ? 1 : 0))
        raise(ErrorCode::Overflow);
    if (count == 0)
        return {};
    // Through the magnitude less one, so that the lowest amount does not overflow on negation.
    const auto below = std::int64_t(count - 1);
    return fromCount(r.isNegative() ? -below - 1 : below + 1);
}

Currency Currency::fromText(QStringView text) { return fromDecimal(Decimal::fromText(text)); }

} // namespace platform
