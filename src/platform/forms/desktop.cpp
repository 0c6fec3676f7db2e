#include "platform/forms/desktop.h"

#include "platform/values/error.h"
#include "platform/windowing/window.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QUrl>

namespace platform {
namespace {

const QString kTitle = QStringLiteral("Pavonel");

class QtDesktop : public Desktop {
public:
    void messageBox(const QString& text, MessageIcon icon) override {
        // It belongs to the cover the user is at: above it, on its monitor, and the cover has
        // the keyboard focus again once it is closed.
        const QPointer<QWidget> owner = window::currentCover();
        QMessageBox box(icon == MessageIcon::Critical ? QMessageBox::Critical : QMessageBox::NoIcon,
                        kTitle, text, QMessageBox::Ok, owner);
        // Cover windows stay on top; the message must show in front of them.
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
        focusBack(owner);
    }

    QString openFileDialog(const QString& filter) override {
        const QPointer<QWidget> owner = window::currentCover();
        const QString chosen = runFileDialog(filter, owner);
        focusBack(owner);
        return chosen;
    }

    static void focusBack(const QPointer<QWidget>& owner) {
        if (owner)
            window::focusCover(owner);
    }

    static QString runFileDialog(const QString& filter, QWidget* owner) {
        QFileDialog dialog(owner, QString(), QString(), qtFileDialogFilter(filter));
        // The descriptions already name their patterns; the added letter cases stay out of sight.
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }

    void beep() override { QApplication::beep(); }

    void openUrl(const QString& address) override {
        QDesktopServices::openUrl(QUrl::fromUserInput(address));
    }

    void addTrayIcon(const QIcon& icon, const QString& tooltip) override {
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return;
        auto* tray = new QSystemTrayIcon(icon, qApp);
        tray->setToolTip(tooltip);
        tray->show();
    }
};

Desktop*& installed() {
    static Desktop* d = nullptr;
    return d;
}

} // namespace

QString qtFileDialogFilter(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        // File names on Linux keep their letter case and some dialogs match patterns exactly.
        for (const QString& p : parts[i + 1].split(u';', Qt::SkipEmptyParts))
            patterns << p.toLower() << p.toUpper();
        patterns.removeDuplicates();
        entries << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(u' '));
    }
    return entries.join(QStringLiteral(";;"));
}

Desktop& desktop() {
    static QtDesktop qtDesktop;
    Desktop* d = installed();
    return d ? *d : qtDesktop;
}

void setDesktop(Desktop* d) { installed() = d; }

void showFailure(MessageIcon icon) { desktop().messageBox(currentFailure().description(), icon); }

void RecordingDesktop::messageBox(const QString& text, MessageIcon icon) {
    messages.push_back({text, icon});
}

QString RecordingDesktop::openFileDialog(const QString& filter) {
    dialogFilters << filter;
    return dialogAnswers.isEmpty() ? QString() : dialogAnswers.takeFirst();
}

void RecordingDesktop::addTrayIcon(const QIcon& icon, const QString& tooltip) {
    trayIcons.push_back(icon);
    trayTooltips << tooltip;
}

} // namespace platform
