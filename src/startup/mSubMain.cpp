#include "startup/mSubMain.h"

#include "cover/frmMain.h"
#include "platform/forms/desktop.h"
#include "platform/forms/forms.h"
#include "platform/system/files.h"
#include "platform/values/error.h"
#include "startup/mToken.h"

#include <QCoreApplication>

namespace startup {

tSetting gSetting;
std::unique_ptr<settings::cIniFile> gIni;

namespace {

using platform::ErrorCode;
namespace files = platform::files;

// A stored flag as the byte it must be; values outside 0..255 are an overflow.
std::uint8_t toByte(std::int32_t value) {
    if (value < 0 || value > 255)
        platform::raise(ErrorCode::Overflow);
    return std::uint8_t(value);
}

// Leading and trailing spaces only, as the stored texts were trimmed.
QString trimSpaces(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

// Another start of the program may make the folder or the file between our lookup and our
// creation; what it made is then ours to use.
bool madeMeanwhile(const platform::Error& e, const QString& path, int attributes) {
    return e.code() == ErrorCode::FileAlreadyExists && !files::lookup(path, attributes).isEmpty();
}

// Creates folder (one level) unless the lookup with attributes finds it.
void ensureFolder(const QString& folder, int attributes) {
    if (!files::lookup(folder, attributes).isEmpty())
        return;
    try {
        files::createFolder(folder);
    } catch (const platform::Error& e) {
        if (!madeMeanwhile(e, folder, attributes))
            throw;
    }
}

// The file appears holding its first line, whole: a write of another start in the meantime can
// be neither cut nor undone.
void createSettingsFile(const QString& folder, const QString& path) {
    ensureFolder(folder, files::Directory);
    try {
        files::createTextFileHolding(path, QLatin1Char('[') + kSettingsSection + QLatin1Char(']'));
    } catch (const platform::Error& e) {
        if (!madeMeanwhile(e, path, files::Normal))
            throw;
    }
}

// Permission denied, naming the folders the settings could have gone to.
[[noreturn]] void raiseNowhere(const QString& beside, const QString& own) {
    throw platform::Error(ErrorCode::PermissionDenied,
                          QCoreApplication::translate(
                              "startup::mSubMain",
                              "書き込む権限がありません（「%1」にも「%2」にも設定ファイルを作れ"
                              "ません）。")
                              .arg(beside, own));
}

// The user's own configuration folders count whatever their names: "~/.config" is hidden.
constexpr int kAnyFolder = files::Directory | files::Hidden;

// $XDG_CONFIG_HOME may name a folder whose parents do not exist yet: all are made.
void ensureConfigHome(const QString& config) {
    if (!files::lookup(config, kAnyFolder).isEmpty())
        return;
    const qsizetype cut = config.lastIndexOf(files::kSeparator);
    if (cut > 0)
        ensureConfigHome(config.left(cut));
    ensureFolder(config, kAnyFolder);
}

// The settings belong beneath the program's folder. An installed program's folder is not the
// user's to write; then they go, in the same form, to the user's own configuration folder.
QString settingsFolder(const QString& userName) {
    const QString beside = files::programFolder() + files::kSeparator + userName;
    if (!files::lookup(beside + files::kSeparator + kSettingsFileName, files::Normal).isEmpty())
        return beside;
    const bool besideExists = !files::lookup(beside, files::Directory).isEmpty();
    if (!files::writeRefused(besideExists ? beside : files::programFolder()))
        return beside;

    const QString config = files::configHome();
    if (config.isEmpty())
        raiseNowhere(beside, QStringLiteral("$XDG_CONFIG_HOME"));
    const QString base = config + files::kSeparator + QStringLiteral("pavonel");
    const QString own = base + files::kSeparator + userName;
    try {
        ensureConfigHome(config);
        ensureFolder(base, kAnyFolder);
    } catch (const platform::Error& e) {
        if (e.code() == ErrorCode::PermissionDenied)
            raiseNowhere(beside, own);
        throw;
    }
    const bool ownExists = !files::lookup(own, kAnyFolder).isEmpty();
    if (files::lookup(own + files::kSeparator + kSettingsFileName, files::Normal).isEmpty() &&
        files::writeRefused(ownExists ? own : base))
        raiseNowhere(beside, own);
    return own;
}

void runStartup() {
    gIni = std::make_unique<settings::cIniFile>();

    QString domainName, userName;
    if (!GetProcessUserName(domainName, userName))
        platform::desktop().messageBox(
            QCoreApplication::translate("startup::mSubMain", "ユーザー名が取得できません"),
            platform::MessageIcon::Critical);

    const QString folder = settingsFolder(userName);
    gSetting.strIniPath = folder + files::kSeparator + kSettingsFileName;

    if (files::lookup(gSetting.strIniPath, files::Normal).isEmpty())
        createSettingsFile(folder, gSetting.strIniPath);

    gIni->setFileName(gSetting.strIniPath);
    gIni->setSection(kSettingsSection);

    gSetting.bytTransparent = toByte(gIni->GetInteger(QStringLiteral("Transparent"), 0));
    gSetting.strImage = trimSpaces(gIni->GetString(QStringLiteral("Image"), QString()));
    gSetting.bytText = toByte(gIni->GetInteger(QStringLiteral("Text"), 0));

    platform::forms::instance<cover::frmMain>().show();
}

} // namespace

void Main() {
    try {
        runStartup();
    } catch (...) {
        platform::showFailure();
    }
}

void UnloadAllForms() { platform::forms::unloadAll(); }

} // namespace startup
