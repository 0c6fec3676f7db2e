// The commands of `menu` and `menu2`. They act on the cover windows and write each changed
// choice into gSetting and the settings file at once.
#include "cover/frmMain.h"
#include "cover/frmMain2.h"
#include "cover/widgets.h"
#include "menus/frmVer.h"
#include "platform/drawing/picture.h"
#include "platform/forms/desktop.h"
#include "platform/windowing/window.h"
#include "platform/windowing/windowsystem.h"
#include "startup/mSubMain.h"

#include <QAction>

namespace menus {

using platform::forms::instance;
using startup::gIni;
using startup::gSetting;

namespace {

// The bitmap and JPEG entries, then one listing every format the installed readers know.
QString pictureFilter() {
    return frmVer::tr("ビットマップ ファイル "
                      "(*.bmp)|*.bmp|JPEG(*.JPG;*.JPEG;*.JPE;*.JFIF)|*.JPG;*.JPEG;*.JPE;*.JFIF|"
                      "すべての画像ファイル|") +
           platform::picture::readablePatterns().join(u';');
}

// Writes one choice into the settings file. The change stays on screen either way; when the file
// cannot be written the user must learn that the next start will not remember it.
void remember(const QString& key, const QString& value) {
    if (gIni->SetString(key, value))
        return;
    platform::desktop().messageBox(
        frmVer::tr("設定ファイル「%1」に書き込めないため、この変更は次回の起動に引き継がれません。")
            .arg(gIni->FileName()),
        platform::MessageIcon::Critical);
}

// Without a compositing manager the translucent window looks opaque; said once a run.
void tellWhenNothingShowsThrough() {
    static bool told = false;
    if (told || platform::windowSystem().composites())
        return;
    told = true;
    platform::desktop().messageBox(
        frmVer::tr("コンポジット マネージャーが動いていないため、背景を透明にしても"
                   "デスクトップは透けて見えません。"),
        platform::MessageIcon::None);
}

} // namespace

void frmVer::btnBack_Click() {
    auto& cover = instance<cover::frmMain>();
    platform::window::setTopmost(&cover);
    // Goes by the check mark, not by the window's opacity.
    if (!btnBack->isChecked()) {
        cover.setCoverOpacity(1);
        btnBack->setChecked(true);
        gSetting.bytTransparent = 1;
    } else {
        cover.setCoverOpacity(255);
        btnBack->setChecked(false);
        gSetting.bytTransparent = 0;
    }
    remember(QStringLiteral("Transparent"), QString::number(gSetting.bytTransparent));
    if (gSetting.bytTransparent == 1)
        tellWhenNothingShowsThrough();
}

void frmVer::btnGazou_Click() {
    const QString file = platform::desktop().openFileDialog(pictureFilter());
    if (file.isEmpty())
        return;
    // Decoded beside the event loop: the menu and the keys work meanwhile, the picture shown
    // stays until the new one is ready, and a later choice wins.
    instance<cover::frmMain>().setPicture(file, [file](std::exception_ptr error) {
        if (error) {
            // Nothing changes: the shown picture and the stored path stay as they were.
            try {
                std::rethrow_exception(error);
            } catch (...) {
                platform::showFailure();
            }
            return;
        }
        gSetting.strImage = file;
        remember(QStringLiteral("Image"), file);
    });
}

void frmVer::btnText_Click() {
    auto& cover = instance<cover::frmMain>();
    // Goes by the text's visibility, not by the check mark or the setting.
    const bool on = cover.lblText->isHidden();
    cover.setBandByCommand(on);
    gSetting.bytText = on ? 1 : 0;
    btnText->setChecked(on);
    remember(QStringLiteral("Text"), QString::number(gSetting.bytText));
}

void frmVer::mnuAnime_Click() {
    // Unloading the picture window unloads every window, this one included; the star-field
    // window is loaded before this handler returns, so the program goes on.
    instance<cover::frmMain>().unload();
    instance<cover::frmMain2>().show();
}

// Modal over the cover it was asked from, so that it stays above that cover.
void frmVer::btnVer_Click() { showModal(platform::window::currentCover()); }

void frmVer::mnuJpg_Click() {
    instance<cover::frmMain2>().unload();
    instance<cover::frmMain>().show();
}

void frmVer::btnVer2_Click() { showModal(platform::window::currentCover()); }

} // namespace menus
