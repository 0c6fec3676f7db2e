/*
 * Builds the about box together with the two context menus, whose actions all run through
 * command(). The constructor creates and places the widgets, and onLoad fills in the texts that
 * depend on version and help page. Whether that page exists is kept in m_linked, which decides
 * both the look of the address and whether a click on it opens anything. Showing the form also
 * picks the monitor it appears on.
 */
#include "menus/frmVer.h"

#include "cover/mIcon.h"
#include "platform/forms/desktop.h"
#include "platform/windowing/screen.h"
#include "platform/windowing/window.h"

#include <QAction>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

namespace menus {

namespace screen = platform::screen;
using screen::TwipRect;

QString versionTitle(int major, int minor) {
    return QStringLiteral("Pavonel ver%1.%2").arg(major).arg(minor);
}

namespace {

// Sets the position only; the size follows from the text in setCaption.
QLabel* autoSizeLabel(QWidget* parent, float left, float top) {
    auto* label = new QLabel(parent);
    label->move(screen::toPixelsX(left), screen::toPixelsY(top));
    return label;
}

void setCaption(QLabel* label, const QString& caption) {
    label->setText(caption);
    // Outside a layout a QLabel keeps its size when its text changes, so a longer text would be
    // cut off.
    label->adjustSize();
}

} // namespace

frmVer::frmVer()
    : Form(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
           Qt::WindowStaysOnTopHint) {
    setWindowTitle(tr("バージョン情報"));
    setWindowIcon(cover::programIcon());
    platform::window::hideFromTaskbar(this);
    // The designed outer size; without a frame known in advance it is the inner size here.
    setFixedSize(screen::toPixels(TwipRect{0, 0, 6720, 1545}).size());

    Image1 = new QLabel(this);
    Image1->setGeometry(screen::toPixels(TwipRect{525, 525, 480, 480}));
    Image1->setPixmap(QPixmap(QStringLiteral(":/pavonel.png")));
    Image1->setScaledContents(true);

    lblTitle = autoSizeLabel(this, 1620, 315);
    lblCopy = autoSizeLabel(this, 1620, 675);
    lblAdo = autoSizeLabel(this, 1620, 1050);
    // main() registers a substitute for this family, for systems that lack it.
    lblAdo->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));
    // A QLabel without link markup has no click signal, so eventFilter watches for the mouse
    // button instead.
    lblAdo->installEventFilter(this);

    btnEnd = new QPushButton(QStringLiteral("OK"), this);
    btnEnd->setGeometry(screen::toPixels(TwipRect{4935, 315, 1470, 315}));
    connect(btnEnd, &QPushButton::clicked, this, &frmVer::btnEnd_Click);

    menu = new QMenu(QStringLiteral("ショート"), this);
    btnBack = command(menu, tr("背景を透明にする(&T)"), &frmVer::btnBack_Click, true);
    btnGazou = command(menu, tr("背景画像を選択する(&G)..."), &frmVer::btnGazou_Click);
    btnText = command(menu, tr("文字を表示する(&F)"), &frmVer::btnText_Click, true);
    btn = menu->addSeparator();
    mnuAnime = command(menu, tr("アニメーション表示(&A)"), &frmVer::mnuAnime_Click);
    aas = menu->addSeparator();
    btnVer = command(menu, tr("バージョン情報(&A)..."), &frmVer::btnVer_Click);

    menu2 = new QMenu(QStringLiteral("ショート2"), this);
    mnuJpg = command(menu2, tr("画像表示(&J)"), &frmVer::mnuJpg_Click);
    dssfsdf = menu2->addSeparator();
    btnVer2 = command(menu2, tr("バージョン情報(&A)..."), &frmVer::btnVer2_Click);
}

// Adds an entry whose trigger runs handler on this form. For a checkable entry the handler has to
// set the new mark itself: an unchecked one is checked by Qt, put back to unchecked here, and
// stays so unless the handler checks it.
QAction* frmVer::command(QMenu* owner, const QString& caption, void (frmVer::*handler)(),
                         bool checkable) {
    QAction* action = owner->addAction(caption);
    action->setCheckable(checkable);
    connect(action, &QAction::triggered, this, [this, action, handler] {
        // Qt has already flipped the mark; the handler decides from the mark as it was.
        if (action->isCheckable()) {
            // Hides the step back from whoever listens to the action. It ends with this block, so
            // changes the handler makes are signalled as usual.
            const QSignalBlocker quiet(action);
            action->setChecked(!action->isChecked());
        }
        (this->*handler)();
    });
    return action;
}

void frmVer::onLoad() {
    platform::window::setTopmost(this);
    setCaption(lblTitle, versionTitle(PAVONEL_VERSION_MAJOR, PAVONEL_VERSION_MINOR));
    const HomePage page = homePage();
    // Comes before the address is set, because it changes the label's font and setCaption measures
    // the text with the font of that moment.
    showAsLink(page.found);
    setCaption(lblAdo, page.address);
    setCaption(lblCopy, kNotice);
}

// An address that leads nowhere is shown as plain text and opens nothing.
void frmVer::showAsLink(bool link) {
    m_linked = link;
    QFont font = lblAdo->font();
    font.setUnderline(link);
    lblAdo->setFont(font);
    // Starts from the form's palette and not the label's, so that the blue of an earlier link does
    // not stay on plain text.
    QPalette palette = this->palette();
    if (link)
        palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    lblAdo->setPalette(palette);
    if (link)
        lblAdo->setCursor(Qt::PointingHandCursor);
    else
        lblAdo->unsetCursor();
}

void frmVer::showEvent(QShowEvent* event) {
    // Centred on the monitor of the cover it belongs to when first shown after loading, or
    // when that cover is on another monitor now; else it stays where the user put it.
    const QWidget* owner = platform::window::currentCover();
    // Stands when there is no cover, or when the cover's centre lies on none of the monitors.
    QRect monitor = screen::metrics().geometry;
    if (owner)
        for (const screen::Metrics& m : screen::monitors())
            if (m.geometry.contains(owner->geometry().center()))
                monitor = m.geometry;
    // With monitors at 0 to 1919 and 1920 to 3839, a box centred at x = 1500 stays while the cover
    // is on the first, and is centred anew once the cover is on the second.
    if (!m_placed || !monitor.contains(geometry().center())) {
        m_placed = true;
        QRect r = rect();
        r.moveCenter(monitor.center());
        move(r.topLeft());
    }
    Form::showEvent(event);
}

void frmVer::keyPressEvent(QKeyEvent* event) {
    // Enter on the focused button clicks it, as in any dialog.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && btnEnd->hasFocus()) {
        btnEnd->click();
        // Ends here, so the base form does not handle the same key too.
        return;
    }
    Form::keyPressEvent(event);
}

bool frmVer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblAdo && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The position is relative to the label, as is rect(). A press on the address that is
        // released outside it therefore opens nothing.
        if (mouse->button() == Qt::LeftButton &&
            lblAdo->rect().contains(mouse->position().toPoint()))
            lblAdo_Click();
        // Stops each button release on the label, whichever button it was and wherever it ended.
        return true;
    }
    return Form::eventFilter(watched, event);
}

void frmVer::btnEnd_Click() { hide(); }

void frmVer::lblAdo_Click() {
    // The label's text is itself the URL that is opened, so it must remain the bare address.
    if (m_linked)
        platform::desktop().openUrl(lblAdo->text());
}

} // namespace menus
