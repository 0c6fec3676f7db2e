#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QWidget;

// What the program asks of the desktop: message boxes, the open-file dialog, the beep, opening
// an address in the default browser, the notification-area icon. The Qt implementation is the
// default; tests install the recording fake so nothing modal ever blocks them.
namespace platform {

enum class MessageIcon { None = 0, Critical = 16 };

class Desktop {
public:
    virtual ~Desktop() = default;

    // A modal message box with the single button OK and the program's title, "Pavonel".
    virtual void messageBox(const QString& text, MessageIcon icon) = 0;
    // The open-file dialog; filter is "desc|pattern|desc|pattern...". Returns the chosen file's
    // full path, or "" when the user cancels.
    virtual QString openFileDialog(const QString& filter) = 0;
    virtual void beep() = 0;
    // Opens the address in the default browser without waiting for it.
    virtual void openUrl(const QString& address) = 0;
    // Shows icon with tooltip in the notification area where there is one; nothing otherwise.
    virtual void addTrayIcon(const QIcon& icon, const QString& tooltip) = 0;
};

// The filter "desc|pattern;pattern|desc|pattern..." in the form Qt's file dialog takes, each
// pattern also in lower and upper case so that "*.JPG" finds "photo.jpg".
QString qtFileDialogFilter(const QString& filter);

// The program's error handler: from inside a catch block, shows the description of the failure
// being handled (platform::currentFailure) in a message box with icon.
void showFailure(MessageIcon icon = MessageIcon::Critical);

// The desktop in use; the Qt one unless a test installed another.
Desktop& desktop();
// Installs d (not owned) for the calls that follow; nullptr restores the Qt desktop.
void setDesktop(Desktop* d);

// Records every call and answers from a script; for tests.
class RecordingDesktop : public Desktop {
public:
    struct Message {
        QString text;
        MessageIcon icon;
    };

    void messageBox(const QString& text, MessageIcon icon) override;
    QString openFileDialog(const QString& filter) override;
    void beep() override { ++beeps; }
    void openUrl(const QString& address) override { openedUrls.push_back(address); }
    void addTrayIcon(const QIcon& icon, const QString& tooltip) override;

    std::vector<Message> messages;
    QStringList dialogFilters;
    QStringList dialogAnswers; // consumed front first; "" once empty
    int beeps = 0;
    QStringList openedUrls;
    QStringList trayTooltips;
    std::vector<QIcon> trayIcons;
};

// Installs a RecordingDesktop for the lifetime of the object.
class ScopedRecordingDesktop : public RecordingDesktop {
public:
    ScopedRecordingDesktop() { setDesktop(this); }
    ~ScopedRecordingDesktop() override { setDesktop(nullptr); }
};

} // namespace platform
