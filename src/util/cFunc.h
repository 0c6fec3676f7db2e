#pragma once

#include "platform/currency.h"
#include "platform/types.h"
#include "platform/variant.h"

#include <QString>

#include <cstdint>

class QObject;

namespace util {

// The program's general utility class for other screens; it keeps nothing between calls.
// Members whose names begin with F_ trap their own failures; S_ members and the others that say
// "Raises" let a platform::Error reach the caller. The members that show a failure do so in a
// message box through platform::desktop().
class cFunc {
public:
    // Dates and times (cFunc_dates.cpp). Compact forms: YYYYMMDD, YYYYMM, HHMMSS; separated
    // forms: YYYY/MM/DD, YYYY/MM, HH:MM:SS. Where only lengths are tested the characters are
    // copied as they are, digits or not.

    // Splits L_Second into hours (not wrapped at 24), minutes and seconds, dividing toward zero
    // (-3725 gives -1, -2, -5). Raises Overflow when the hours do not fit 16 bits; L_outSecond
    // and L_outMinute are stored by then, L_outHour keeps its value.
    void S_SetTime(const std::int32_t& L_Second, std::int16_t& L_outHour, std::int16_t& L_outMinute,
                   std::int16_t& L_outSecond);
    // The date text aDate (2007/1/5) as YYYYMMDD; the first and the last day of its month.
    // Raises TypeMismatch when aDate is no date.
    QString GetDay(const QString& aDate);
    QString GetFirstDayOfMonth(const QString& aDate);
    QString GetLastDayOfMonth(const QString& aDate);
    // The month before s (YYYY/MM or YYYYMM) as YYYYMM; the month itself is not checked
    // (200700 gives 200699). Raises TypeMismatch when s without its "/" is no number.
    QString MonthCheck(QString s);
    // YYYY/MM to YYYYMM; any other length comes back unchanged.
    QString getYYYYMM(const QString& s);
    // YYYY/MM/DD and YYYY/MM/DD HH:MM:SS to YYYYMMDD; any other length comes back unchanged.
    QString getYYYYMMDD(const QString& s);
    // YYYY/MM/DD HH:MM:SS, HH:MM:SS and H:MM:SS to HHMMSS or HMMSS; other lengths unchanged.
    QString getHHMMSS(const QString& s);
    // YYYYMM to YYYY/MM; other lengths unchanged. An impossible date shows the failure (once)
    // and gives "".
    QString getTransYYYYMM(const QString& s);
    // YYYYMMDD to YYYY/MM/DD; other lengths unchanged. An impossible date (20070230) shows the
    // failure in a message box and gives "".
    QString getTransYYYYMMDD(const QString& s);
    // HHMMSS to HH:MM:SS and HMMSS to H:MM:SS; other lengths unchanged.
    QString getTransHHMMSS(const QString& s);
    // Whether Y/m/01 is a date; the lengths are not tested (2007 and 5 pass).
    platform::Truth YYYYMM_Check(const QString& Y, const QString& m);
    // Whether the 8 characters of s are a date YYYYMMDD; false for any other length.
    platform::Truth YYYYMMDD_Check(const QString& s);

    // Business calendar (cFunc_calendar.cpp).

    // Classifies L_datDate, its time of day included, against the sheet "自社マスタ" of the
    // master workbook (platform::workbook::masterPath()): 4 Sunday, 3 Saturday, 5 equal to one of
    // the listed dates K1:K5, N1:N5, Q1:Q5, 2 inside one of the periods T1-T2, W1-W2, Z1-Z2
    // (first and last day included; an empty first day sets no lower limit, an empty last day
    // matches nothing), 1 none of these. 0 when the workbook or the sheet cannot be read or a
    // cell read is no date; nothing is shown and the workbook is only ever read.
    std::int16_t F_CheckDate(platform::Date L_datDate);

    // Decimals and amounts (cFunc_numbers.cpp). pos is the number of places kept; negative
    // values cut tens, hundreds and so on. The three cuts compute in exact decimals and give a
    // Variant holding a Decimal; they raise TypeMismatch when dec is no number and Overflow when
    // a step leaves the decimal range (also for pos outside -28..28).

    // Toward zero: -2.567 gives -2.56 with pos 2.
    platform::Variant DecFloor(const platform::Variant& dec, const std::int16_t& pos);
    // Away from zero: 2.561 gives 2.57, -2.561 gives -2.57 with pos 2.
    platform::Variant DecCeil(const platform::Variant& dec, const std::int16_t& pos);
    // Half away from zero: 2.565 gives 2.57, -2.565 gives -2.57 with pos 2.
    platform::Variant DecRound(const platform::Variant& dec, const std::int16_t& pos);
    // s with every "," removed.
    QString getPrice(const QString& s);
    // One "," into s when 4 or 5 characters stand before its last "." (or in all of it without
    // one): 1234 gives 1,234, 12345.67 gives 12,345.67; any other text comes back unchanged.
    QString setPrice(const QString& s);
    // The amount written with "," between groups of three and read back; amounts whose text has
    // 1 to 3 or more than 10 characters come back unchanged. The reading's errors reach the
    // caller.
    platform::Currency setPrice2(const platform::Currency& s);

    // Texts (cFunc_text.cpp).

    // i_strMsg up to its first "." (photo.jpg gives photo), all of it without one.
    QString F_CutTyp(const QString& i_strMsg);
    // Into outStr: Inpstr from the position one past its count of digits (all of them, not only
    // a leading run), leading spaces removed: "12 apples" gives "apples".
    void S_CutNum(const QString& Inpstr, QString& outStr);
    // The 16-bit integer 9 when one character of i_strMsg equals the whole of i_ChkMsg, else
    // Empty; so an i_ChkMsg of other than one character never matches.
    platform::Variant F_Checkmsg(QString i_strMsg, QString i_ChkMsg);
    // Whether every character takes one byte in code page 932 (ASCII, half-width kana). A
    // failure is shown in a message box and gives false.
    platform::Truth check_HANKAKU(QString PIstrCHKSTR);
    // Selects the whole text of the text box mTxt, reached through its members SelStart, Text
    // and SelLength by name. Returns 0, or the number of the error that stopped it (424 for no
    // object, 438 for a missing member, 380 for a refused value); what was set stays set.
    std::int32_t HeightRightText(QObject* mTxt);
};

} // namespace util
