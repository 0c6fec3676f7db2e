/*
 * Turns error codes into the Japanese messages shown to the user, and failures into Error objects.
 * raise() throws an Error whose text comes from errorDescription(). Inside a catch block,
 * currentFailure() goes the other way, reducing whatever was thrown to one Error with a code and a
 * text, so that callers need a single handler.
 */
#include "platform/error.h"

#include <new>

namespace platform {

QString errorDescription(ErrorCode code) {
    switch (code) {
    case ErrorCode::InvalidCall:
        return QStringLiteral("プロシージャの呼び出し、または引数が不正です。");
    case ErrorCode::Overflow:
        return QStringLiteral("オーバーフローしました。");
    case ErrorCode::OutOfMemory:
        return QStringLiteral("メモリが不足しています。");
    case ErrorCode::SubscriptOutOfRange:
        return QStringLiteral("インデックスが有効範囲にありません。");
    case ErrorCode::DivisionByZero:
        return QStringLiteral("0 で除算しました。");
    case ErrorCode::TypeMismatch:
        return QStringLiteral("型が一致しません。");
    case ErrorCode::BadFileName:
        return QStringLiteral("ファイル名が不正です。");
    case ErrorCode::FileNotFound:
        return QStringLiteral("ファイルが見つかりません。");
    case ErrorCode::DeviceIo:
        return QStringLiteral("デバイスの入出力でエラーが発生しました。");
    case ErrorCode::FileAlreadyExists:
        return QStringLiteral("同じ名前のファイルが既に存在します。");
    case ErrorCode::DiskFull:
        return QStringLiteral("ディスクの空き容量が不足しています。");
    case ErrorCode::PermissionDenied:
        return QStringLiteral("書き込む権限がありません。");
    case ErrorCode::PathFileAccess:
        return QStringLiteral("パスまたはファイルにアクセスできません。");
    case ErrorCode::PathNotFound:
        return QStringLiteral("パスが見つかりません。");
    case ErrorCode::InvalidPropertyValue:
        return QStringLiteral("プロパティの値が不正です。");
    case ErrorCode::ObjectRequired:
        return QStringLiteral("オブジェクトが必要です。");
    case ErrorCode::MemberNotFound:
        return QStringLiteral("オブジェクトはこのプロパティまたはメソッドをサポートしていません。");
    case ErrorCode::InvalidPicture:
        return QStringLiteral("画像として読み込めないファイルです。");
    case ErrorCode::DateOutOfRange:
        return QStringLiteral("日付が 100/01/01 から 9999/12/31 の範囲を超えています。");
    }
    // A code without a case above still gets a message, one that carries its number.
    return QStringLiteral("エラー %1 が発生しました。").arg(static_cast<int>(code));
}

Error::Error(ErrorCode code) : Error(code, errorDescription(code)) {}

// The UTF-8 copy is made from m_description, as the parameter has been moved from by then;
// m_description must therefore stay declared before m_utf8 in the class.
Error::Error(ErrorCode code, QString description)
    : m_code(code), m_description(std::move(description)), m_utf8(m_description.toUtf8()) {}

void raise(ErrorCode code) { throw Error(code); }

// Call it only while an exception is being handled: the bare throw ends the program otherwise. The
// handlers run from specific to general, since std::bad_alloc is itself a std::exception.
Error currentFailure() {
    try {
        throw;
    } catch (const Error& e) {
        return e;
    } catch (const std::bad_alloc&) {
        return Error(ErrorCode::OutOfMemory);
    } catch (const std::exception& e) {
        // The exception's own text is kept, read in the locale's encoding.
        return Error(ErrorCode::InvalidCall, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return Error(ErrorCode::InvalidCall);
    }
}

} // namespace platform
