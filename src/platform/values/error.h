#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace platform {

// The platform's error numbers, as the program's error handlers report them.
enum class ErrorCode : int {
    InvalidCall = 5,
    Overflow = 6,
    OutOfMemory = 7,
    SubscriptOutOfRange = 9,
    DivisionByZero = 11,
    TypeMismatch = 13,
    BadFileName = 52,
    FileNotFound = 53,
    DeviceIo = 57,
    FileAlreadyExists = 58,
    DiskFull = 61,
    PermissionDenied = 70,
    PathFileAccess = 75,
    PathNotFound = 76,
    InvalidPropertyValue = 380,
    ObjectRequired = 424,
    MemberNotFound = 438,
    InvalidPicture = 481,
    // Ours, not the platform's: a date outside 100/01/01..9999/12/31, kept apart from InvalidCall
    // so that a caller can tell it.
    DateOutOfRange = 1000,
};

// The platform's wording for an error number, in the program's language.
QString errorDescription(ErrorCode code);

// An error raised by a platform routine or a procedure; error handlers show description().
class Error : public std::exception {
public:
    explicit Error(ErrorCode code);
    // A description of its own, for errors whose standard wording would not tell the user enough.
    Error(ErrorCode code, QString description);

    ErrorCode code() const { return m_code; }
    int number() const { return static_cast<int>(m_code); }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    ErrorCode m_code;
    QString m_description;
    QByteArray m_utf8;
};

// Raises Error(code).
[[noreturn]] void raise(ErrorCode code);

// Only inside a catch block: the failure being handled, as the Error that error handlers report
// (std::bad_alloc becomes OutOfMemory; any other exception InvalidCall with its own words).
Error currentFailure();

} // namespace platform
