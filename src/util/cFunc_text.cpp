#include "util/cFunc.h"

#include "platform/forms/controls.h"
#include "platform/values/codepage.h"
#include "platform/values/error.h"
#include "platform/values/regional.h"
#include "util/failure.h"

#include <QPointer>

namespace util {

// The texts are counted with the full width of qsizetype: the 32,767-character limit that
// 16-bit counters would set is no part of what these members mean.

QString cFunc::F_CutTyp(const QString& i_strMsg) {
    return showingFailure(platform::MessageIcon::None, QString(), [&] {
        const qsizetype dot = i_strMsg.indexOf(u'.');
        return dot < 0 ? i_strMsg : i_strMsg.left(dot);
    });
}

void cFunc::S_CutNum(const QString& Inpstr, QString& outStr) {
    qsizetype n = 1;
    for (QChar c : Inpstr)
        if (platform::regional::isNumeric(QStringView(&c, 1)))
            ++n;
    QString rest = Inpstr.mid(n - 1);
    qsizetype spaces = 0;
    while (spaces < rest.size() && rest[spaces] == u' ')
        ++spaces;
    outStr = rest.mid(spaces);
}

platform::Variant cFunc::F_Checkmsg(QString i_strMsg, QString i_ChkMsg) {
    for (QChar c : i_strMsg)
        if (QStringView(&c, 1) == i_ChkMsg)
            return std::int16_t(9);
    return platform::Empty{};
}

platform::Truth cFunc::check_HANKAKU(QString PIstrCHKSTR) {
    return showingFailure(platform::MessageIcon::Critical, platform::kFalse, [&] {
        for (QChar c : PIstrCHKSTR)
            if (platform::codepage::ansiLength(QString(c)) != 1)
                return platform::kFalse;
        return platform::kTrue;
    });
}

std::int32_t cFunc::HeightRightText(QObject* mTxt) {
    namespace controls = platform::controls;
    try {
        // Watched for the call: a text box deleted meanwhile is no object, not a dangling one.
        const QPointer<QObject> box(mTxt);
        controls::setMember(box, "SelStart", 0);
        const QVariant text = controls::getMember(box, "Text");
        if (!text.canConvert<QString>())
            platform::raise(platform::ErrorCode::TypeMismatch);
        controls::setMember(box, "SelLength", int(text.toString().size()));
        return 0;
    } catch (...) {
        return platform::currentFailure().number();
    }
}

} // namespace util
