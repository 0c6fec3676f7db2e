#pragma once

#include "platform/forms/forms.h"

#include <QString>

class QAction;
class QLabel;
class QMenu;
class QPushButton;

namespace menus {

// The program's name and version as the about box shows it: "Pavonel ver1.1".
QString versionTitle(int major, int minor);

// The address of the program's help page in the user's language, a file:// URL: the page beside
// the program when it runs from its build folder, else the installed one, else the README of the
// source tree it was built from. found is false when none of them exists: the address is then
// where the installed page would be, and no link.
struct HomePage {
    QString address;
    bool found = false;
};
HomePage homePage();
// The same from the places given: the program's folder, the installed pages' folder, the README.
HomePage findHomePage(const QString& programFolder, const QString& installedFolder,
                      const QString& sourceReadme, bool english);
inline const QString kNotice = QStringLiteral("Copyright © 2026 Pavonel developers");

// The about box "バージョン情報", and the host of both context menus: `menu` of the picture window
// and `menu2` of the star-field window, with their command handlers. Their check marks live as
// long as this form stays loaded; "OK" only hides it, the close box unloads it. A handler may
// unload this form (the mode switches do) and still finish safely.
class frmVer : public platform::forms::Form {
    Q_OBJECT
public:
    frmVer();

    QLabel* Image1;
    QLabel* lblTitle;
    QLabel* lblCopy;
    QLabel* lblAdo;
    QPushButton* btnEnd;

    QMenu* menu;
    QAction* btnBack;
    QAction* btnGazou;
    QAction* btnText;
    QAction* btn;
    QAction* mnuAnime;
    QAction* aas;
    QAction* btnVer;

    QMenu* menu2;
    QAction* mnuJpg;
    QAction* dssfsdf;
    QAction* btnVer2;

    // The commands; each action's trigger runs its handler with the check mark as it was.
    void btnBack_Click();
    void btnGazou_Click();
    void btnText_Click();
    void mnuAnime_Click();
    void btnVer_Click();
    void mnuJpg_Click();
    void btnVer2_Click();
    void btnEnd_Click();
    void lblAdo_Click();

protected:
    void onLoad() override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* command(QMenu* owner, const QString& caption, void (frmVer::*handler)(),
                     bool checkable = false);

    bool m_placed = false;
    bool m_linked = false; // the address names a page that exists
    void showAsLink(bool link);
};

} // namespace menus
