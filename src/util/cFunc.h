#pragma once

#include "platform/forms/listcontrols.h"
#include "platform/values/currency.h"
#include "platform/values/types.h"
#include "platform/values/variant.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class QObject;

namespace util {

// The receiving record of F_SetInforIniFile: each member gets one field of the running notices,
// joined with ",".
struct tInformation {
    QString strName;
    QString strStart;
    QString strEnd;
    QString strTitle;
    QString strContent;
    QString strCheck;
};

// The program's general utility class for other screens; it keeps nothing between calls.
// Members whose names begin with F_ trap their own failures; S_ members and the others that say
// "Raises" let a platform::Error reach the caller. The members that show a failure do so in a
// message box through platform::desktop(). Declared in the order of the class's interface; they
// live by group in cFunc_dates.cpp, cFunc_numbers.cpp, cFunc_text.cpp, cFunc_calendar.cpp,
// cFunc_lists.cpp, cFunc_folders.cpp and cFunc_notices.cpp. Dates and times have compact forms
// YYYYMMDD, YYYYMM, HHMMSS and separated forms YYYY/MM/DD, YYYY/MM, HH:MM:SS; where only lengths
// are tested the characters are copied as they are, digits or not.
class cFunc {
public:
    // i_strMsg up to its first "." (photo.jpg gives photo), all of it without one.
    QString F_CutTyp(const QString& i_strMsg);
    // The 16-bit integer 9 when one character of i_strMsg equals the whole of i_ChkMsg, else
    // Empty; so an i_ChkMsg of other than one character never matches.
    platform::Variant F_Checkmsg(QString i_strMsg, QString i_ChkMsg);
    // Splits L_Second into hours (not wrapped at 24), minutes and seconds, dividing toward zero
    // (-3725 gives -1, -2, -5). Raises Overflow when the hours do not fit 16 bits; L_outSecond
    // and L_outMinute are stored by then, L_outHour keeps its value.
    void S_SetTime(const std::int32_t& L_Second, std::int16_t& L_outHour, std::int16_t& L_outMinute,
                   std::int16_t& L_outSecond);
    // Classifies L_datDate, its time of day included, against the sheet "自社マスタ" of the
    // master workbook (platform::workbook::masterPath()): 4 Sunday, 3 Saturday, 5 equal to one of
    // the listed dates K1:K5, N1:N5, Q1:Q5, 2 inside one of the periods T1-T2, W1-W2, Z1-Z2
    // (first and last day included; an empty first day sets no lower limit, an empty last day
    // matches nothing), 1 none of these. 0 when the workbook or the sheet cannot be read or a
    // cell read is no date; nothing is shown and the workbook is only ever read.
    std::int16_t F_CheckDate(platform::Date L_datDate);
    // Into outStr: Inpstr from the position one past its count of digits (all of them, not only
    // a leading run), leading spaces removed: "12 apples" gives "apples".
    void S_CutNum(const QString& Inpstr, QString& outStr);

    // Move the selected row of a list box one place up or down, keeping it selected. Nothing
    // happens on the first row (up) or the last (down). With no row selected they raise
    // SubscriptOutOfRange, the rows unchanged.
    void S_LstUp(platform::controls::ListBox& lst);
    void S_LstDown(platform::controls::ListBox& lst);
    // Move the texts of columns 1 and 2 of the current grid row one row up or down; row 0 is the
    // heading and stays, as do the other columns. The moved row becomes current, at column 2.
    // Nothing happens when the heading row is current, on the first data row (up) or on the last
    // row (down). With no current cell they raise SubscriptOutOfRange; what was written by then
    // stays written.
    void S_LstUp2(platform::controls::Grid& lst);
    void S_LstDown2(platform::controls::Grid& lst);

    // Joins each field of the named notices whose end date lies after today into outInfor,
    // comma-separated, in position order; with none, outInfor keeps what it held. Returns 0, or 9
    // when a named notice's end date is no date, an array is shorter than AryName, or on any other
    // failure, outInfor then as far as it was written.
    std::int16_t F_SetInforIniFile(const QStringList& AryName, const QStringList& AryStart,
                                   const QStringList& AryEnd, const QStringList& AryTitle,
                                   const QStringList& AryContent, const QStringList& AryCheck,
                                   tInformation& outInfor);
    // Drops the notices that ended before today with AryCheck "0" and those that start after
    // today, closes the six arrays up together and cuts them after the last named notice. Returns
    // 0, or 9 when no named notice is left (each array then one element long), when a date is no
    // date, an array is shorter than AryName, or on any other failure; the arrays are then as
    // far as they had been changed.
    std::int16_t F_GetInfomation(QStringList& AryName, QStringList& AryStart, QStringList& AryEnd,
                                 QStringList& AryTitle, QStringList& AryContent,
                                 QStringList& AryCheck);
    // The names of the ordinary files in folder impPath with extension strType (letter case
    // ignored, in the file system's order) into outPath, resized to them. Returns 0, or 9 when
    // none is found (outPath as passed) or the folder cannot be read.
    std::int16_t F_GetFile(const QString& impPath, QStringList& outPath, const QString& strType);
    // impPath, "/" and a bitmap or JPEG file of that folder chosen at random into outPath; with no
    // such file impPath and "/" alone. Returns 0, or 9 when the folder cannot be read, outPath
    // then unchanged.
    std::int16_t F_GetPicture(const QString& impPath, QString& outPath);

    // Selects the whole text of the text box mTxt, reached through its members SelStart, Text
    // and SelLength by name. Returns 0, or the number of the error that stopped it (424 for no
    // object, 438 for a missing member, 380 for a refused value); what was set stays set.
    std::int32_t HeightRightText(QObject* mTxt);

    // pos is the number of places kept; negative values cut tens, hundreds and so on. The three
    // cuts compute in exact decimals and give a Variant holding a Decimal; they raise
    // TypeMismatch when dec is no number and Overflow when a step leaves the decimal range (also
    // for pos outside -28..28).

    // Away from zero: 2.561 gives 2.57, -2.561 gives -2.57 with pos 2.
    platform::Variant DecCeil(const platform::Variant& dec, const std::int16_t& pos);
    // Toward zero: -2.567 gives -2.56 with pos 2.
    platform::Variant DecFloor(const platform::Variant& dec, const std::int16_t& pos);
    // Half away from zero: 2.565 gives 2.57, -2.565 gives -2.57 with pos 2.
    platform::Variant DecRound(const platform::Variant& dec, const std::int16_t& pos);

    // YYYYMMDD to YYYY/MM/DD; other lengths unchanged. An impossible date (20070230) shows the
    // failure in a message box and gives "".
    QString getTransYYYYMMDD(const QString& s);
    // YYYY/MM/DD and YYYY/MM/DD HH:MM:SS to YYYYMMDD; any other length comes back unchanged.
    QString getYYYYMMDD(const QString& s);
    // YYYYMM to YYYY/MM; other lengths unchanged. An impossible date shows the failure (once)
    // and gives "".
    QString getTransYYYYMM(const QString& s);
    // YYYY/MM to YYYYMM; any other length comes back unchanged.
    QString getYYYYMM(const QString& s);
    // HHMMSS to HH:MM:SS and HMMSS to H:MM:SS; other lengths unchanged.
    QString getTransHHMMSS(const QString& s);
    // YYYY/MM/DD HH:MM:SS, HH:MM:SS and H:MM:SS to HHMMSS or HMMSS; other lengths unchanged.
    QString getHHMMSS(const QString& s);
    // Whether every character takes one byte in code page 932 (ASCII, half-width kana). A
    // failure is shown in a message box and gives false.
    platform::Truth check_HANKAKU(QString PIstrCHKSTR);
    // s with every "," removed.
    QString getPrice(const QString& s);
    // One "," into s when 4 or 5 characters stand before its last "." (or in all of it without
    // one): 1234 gives 1,234, 12345.67 gives 12,345.67; any other text comes back unchanged.
    QString setPrice(const QString& s);
    // The amount written with "," between groups of three and read back; amounts whose text has
    // 1 to 3 or more than 10 characters come back unchanged. The reading's errors reach the
    // caller.
    platform::Currency setPrice2(const platform::Currency& s);
    // Whether the 8 characters of s are a date YYYYMMDD; false for any other length.
    platform::Truth YYYYMMDD_Check(const QString& s);
    // Whether Y/m/01 is a date; the lengths are not tested (2007 and 5 pass).
    platform::Truth YYYYMM_Check(const QString& Y, const QString& m);
    // The month before s (YYYY/MM or YYYYMM) as YYYYMM; the month itself is not checked
    // (200700 gives 200699). Raises TypeMismatch when s without its "/" is no number.
    QString MonthCheck(QString s);
    // The date text aDate (2007/1/5) as YYYYMMDD; the last and the first day of its month.
    // Raises TypeMismatch when aDate is no date.
    QString GetLastDayOfMonth(const QString& aDate);
    QString GetFirstDayOfMonth(const QString& aDate);
    QString GetDay(const QString& aDate);
};

} // namespace util
