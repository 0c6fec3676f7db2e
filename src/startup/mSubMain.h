#pragma once

#include "settings/cIniFile.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace startup {

// The remembered choices, filled by Main before any window exists.
struct tSetting {
    QString strIniPath;              // <program folder>/<account name>/Pavonel.ini
    std::uint8_t bytTransparent = 0; // 1 = nearly transparent picture window
    QString strImage;                // picture path; empty = none
    std::uint8_t bytText = 0;        // 1 = text band shown
};

extern tSetting gSetting;
// The one settings object, bound to gSetting.strIniPath and the section "Pavonel" for the run.
extern std::unique_ptr<settings::cIniFile> gIni;

inline const QString kSettingsFileName = QStringLiteral("Pavonel.ini");
inline const QString kSettingsSection = QStringLiteral("Pavonel");

// The program's entry: finds the account, makes sure its folder and settings file exist, reads
// the choices and shows the picture cover window. Any failure is shown in a message box and ends
// the sequence; before the window is loaded that means the program ends uncovered.
void Main();

// Unloads every loaded window; the cover windows call it when they close.
void UnloadAllForms();

} // namespace startup
