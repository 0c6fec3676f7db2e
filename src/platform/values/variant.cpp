/*
 * Converts a value to a decimal or a date by visiting it with one lambda for each type it can
 * hold. Both functions use Overloaded to join their lambdas into a single visitor.
 */
#include "platform/values/variant.h"

#include "platform/values/error.h"
#include "platform/values/regional.h"

namespace platform {
namespace {

// The using declaration puts the lambdas' call operators into one overload set; without it a call
// would be ambiguous between the bases.
template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

} // namespace

// The error lambda spells out its return type although it only raises, because std::visit needs
// the same result type from every lambda.
Decimal toDecimal(const Variant& v) {
    return std::visit(Overloaded{
                          [](Empty) { return Decimal(); },
                          [](std::int16_t i) { return Decimal(i); },
                          [](std::int32_t i) { return Decimal(i); },
                          [](double d) { return Decimal::fromDouble(d); },
                          [](const Currency& c) { return c.toDecimal(); },
                          [](const Decimal& d) { return d; },
                          [](const Date& d) { return Decimal::fromDouble(d.serial()); },
                          [](const QString& s) { return Decimal::fromText(s); },
                          [](const ErrorValue&) -> Decimal { raise(ErrorCode::TypeMismatch); },
                      },
                      v);
}

// Text is read as a date, never as a serial number: "39000" raises TypeMismatch, while the number
// 39000 is taken as a serial.
Date toDate(const Variant& v) {
    return std::visit(
        Overloaded{
            [](Empty) { return Date(); },
            [](std::int16_t i) { return Date::fromSerial(i); },
            [](std::int32_t i) { return Date::fromSerial(i); },
            [](double d) { return Date::fromSerial(d); },
            [](const Currency& c) { return Date::fromSerial(c.toDecimal().toDouble()); },
            [](const Decimal& d) { return Date::fromSerial(d.toDouble()); },
            [](const Date& d) { return d; },
            [](const QString& s) { return regional::readDate(s, regional::TimeOfDay::Keep); },
            [](const ErrorValue&) -> Date { raise(ErrorCode::TypeMismatch); },
        },
        v);
}

} // namespace platform
