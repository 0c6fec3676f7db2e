/*
 * Turns error numbers into exceptions that carry a displayable description. raise() builds an
 * Error from a code alone, taking the wording from a table of Japanese texts and translating it at
 * that moment, so the description keeps the language in force when the error arose.
 * currentFailure() goes the other way and turns whatever exception is being handled into an Error.
 */
#include "platform/values/error.h"

#include <QCoreApplication>

#include <new>

namespace platform {
namespace {

// The Japanese wording, translated where it is shown.
const char* wording(ErrorCode code) {
    // The macro leaves the literal as it is and only marks it for lupdate; its context must equal
    // the one errorDescription() looks it up with.
    switch (code) {
    case ErrorCode::InvalidCall:
        return QT_TRANSLATE_NOOP("platform::error",
                                 "プロシージャの呼び出し、または引数が不正です。");
    case ErrorCode::Overflow:
        return QT_TRANSLATE_NOOP("platform::error", "オーバーフローしました。");
    case ErrorCode::OutOfMemory:
        return QT_TRANSLATE_NOOP("platform::error", "メモリが不足しています。");
    case ErrorCode::SubscriptOutOfRange:
        return QT_TRANSLATE_NOOP("platform::error", "インデックスが有効範囲にありません。");
    case ErrorCode::DivisionByZero:
        return QT_TRANSLATE_NOOP("platform::error", "0 で除算しました。");
    case ErrorCode::TypeMismatch:
        return QT_TRANSLATE_NOOP("platform::error", "型が一致しません。");
    case ErrorCode::BadFileName:
        return QT_TRANSLATE_NOOP("platform::error", "ファイル名が不正です。");
    case ErrorCode::FileNotFound:
        return QT_TRANSLATE_NOOP("platform::error", "ファイルが見つかりません。");
    case ErrorCode::DeviceIo:
        return QT_TRANSLATE_NOOP("platform::error", "デバイスの入出力でエラーが発生しました。");
    case ErrorCode::FileAlreadyExists:
        return QT_TRANSLATE_NOOP("platform::error", "同じ名前のファイルが既に存在します。");
    case ErrorCode::DiskFull:
        return QT_TRANSLATE_NOOP("platform::error", "ディスクの空き容量が不足しています。");
    case ErrorCode::PermissionDenied:
        return QT_TRANSLATE_NOOP("platform::error", "書き込む権限がありません。");
    case ErrorCode::PathFileAccess:
        return QT_TRANSLATE_NOOP("platform::error", "パスまたはファイルにアクセスできません。");
    case ErrorCode::PathNotFound:
        return QT_TRANSLATE_NOOP("platform::error", "パスが見つかりません。");
    case ErrorCode::InvalidPropertyValue:
        return QT_TRANSLATE_NOOP("platform::error", "プロパティの値が不正です。");
    case ErrorCode::ObjectRequired:
        return QT_TRANSLATE_NOOP("platform::error", "オブジェクトが必要です。");
    case ErrorCode::MemberNotFound:
        return QT_TRANSLATE_NOOP(
            "platform::error",
            "オブジェクトはこのプロパティまたはメソッドをサポートしていません。");
    case ErrorCode::InvalidPicture:
        return QT_TRANSLATE_NOOP("platform::error", "画像として読み込めないファイルです。");
    case ErrorCode::DateOutOfRange:
        return QT_TRANSLATE_NOOP("platform::error",
                                 "日付が 100/01/01 から 9999/12/31 の範囲を超えています。");
    }
    // Reached for a number cast to ErrorCode that has no case above; errorDescription() then shows
    // the number itself.
    return nullptr;
}

} // namespace

QString errorDescription(ErrorCode code) {
    // The lookup goes through the translators installed in the application; when none has the
    // text, the Japanese wording is returned.
    if (const char* text = wording(code))
        return QCoreApplication::translate("platform::error", text);
    return QCoreApplication::translate("platform::error", "エラー %1 が発生しました。")
        .arg(static_cast<int>(code));
}

Error::Error(ErrorCode code) : Error(code, errorDescription(code)) {}

// The bytes are made from the member, as the parameter has been moved from by then. This relies on
// m_description being declared before m_utf8. They are kept in the object so that the pointer
// what() returns lives as long as the Error.
Error::Error(ErrorCode code, QString description)
    : m_code(code), m_description(std::move(description)), m_utf8(m_description.toUtf8()) {}

void raise(ErrorCode code) { throw Error(code); }

Error currentFailure() {
    try {
        // Rethrows the exception in flight so that its type can be examined here; with none being
        // handled, this would end the program through std::terminate.
        throw;
    } catch (const Error& e) {
        // Error and std::bad_alloc both derive from std::exception, so their handlers must stand
        // before the general one, which would otherwise turn them into InvalidCall.
        return e;
    } catch (const std::bad_alloc&) {
        return Error(ErrorCode::OutOfMemory);
    } catch (const std::exception& e) {
        return Error(ErrorCode::InvalidCall, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        // Something thrown that is no std::exception has no words to pass on, so the standard
        // wording is used.
        return Error(ErrorCode::InvalidCall);
    }
}

} // namespace platform
