#pragma once

#include "platform/listcontrols.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace util {

// The receiving record of F_SetInforIniFile: each member gets one field of the qualifying notices,
// joined with ",".
struct tInformation {
    QString strName;
    QString strStart;
    QString strEnd;
    QString strTitle;
    QString strContent;
    QString strCheck;
};

class cFunc {
public:
    // Move the selected row of a list box one place up or down, keeping it selected. Nothing
    // happens on the first row (up) or the last (down). With no row selected they raise
    // SubscriptOutOfRange, rows unchanged; more than 32,767 rows raise Overflow.
    void S_LstUp(platform::controls::ListBox& lst);
    void S_LstDown(platform::controls::ListBox& lst);
    // Move the texts of columns 1 and 2 of the current grid row one row up or down; row 0 is the
    // heading and stays, as do the other columns. The moved row becomes current, at column 2.
    // Nothing happens when the heading row is current, on the first data row (up) or on the last
    // row (down). Errors as the list box procedures; with no current cell SubscriptOutOfRange.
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
    // today, closes the six arrays up and cuts them after the last named notice. Returns 0, or 9
    // when no named notice is left (each array then one empty-named element long), when a date
    // is no date, an array is shorter than AryName, AryName has more than 32,768 elements, or on
    // any other failure; the arrays are then as far as they had been changed.
    std::int16_t F_GetInfomation(QStringList& AryName, QStringList& AryStart, QStringList& AryEnd,
                                 QStringList& AryTitle, QStringList& AryContent,
                                 QStringList& AryCheck);
    // The names of the ordinary files in folder impPath with extension strType (letter case
    // ignored, in the file system's order) into outPath, resized to them. Returns 0, or 9 when none
    // is found (outPath as passed), the folder cannot be read or holds more than 32,767 of them.
    std::int16_t F_GetFile(const QString& impPath, QStringList& outPath, const QString& strType);
    // impPath, "/" and a bitmap or JPEG file of that folder chosen at random into outPath; with no
    // such file impPath and "/" alone. Returns 0, or 9 when the folder cannot be read or holds
    // more than 32,767 pictures, outPath then unchanged.
    std::int16_t F_GetPicture(const QString& impPath, QString& outPath);
};

} // namespace util
