/*
 * Keeps the list of loaded forms and takes each form through load, unload and deferred deletion.
 * unload() drives the rest: it takes the form off the list and then hides it, which reaches
 * hideEvent() and ends the nested event loop showModal() may be waiting in. When the list runs
 * empty, a zero timer checks it again and ends the program.
 */
#include "platform/forms/forms.h"

#include "platform/windowing/window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace platform::forms {
namespace {

std::vector<Form*>& loadedList() {
    static std::vector<Form*> list;
    return list;
}

std::function<void()>& programEnd() {
    static std::function<void()> end;
    return end;
}

// Called once the list is empty: end the program unless a form was loaded meanwhile (a mode
// switch unloads one cover window and loads the other inside one handler).
void endWhenNoFormIsLeft() {
    QTimer::singleShot(0, qApp, [] {
        if (!loadedList().empty())
            return;
        if (programEnd())
            programEnd()();
        else
            QCoreApplication::quit();
    });
}

} // namespace

Form::Form(Qt::WindowFlags flags) : QWidget(nullptr, flags) {}

// Covers a form deleted without unload(), whose raw pointer would otherwise stay on the list.
Form::~Form() {
    auto& list = loadedList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void Form::load() {
    if (m_state != State::New)
        return;
    // Set before onLoad(), so that instance<T>() called from there finds this form instead of
    // creating a second one.
    m_state = State::Loaded;
    loadedList().push_back(this);
    onLoad();
}

void Form::unload() {
    if (m_state != State::Loaded)
        return;
    // Leaving Loaded first turns a nested unload() from onUnload() into a no-op.
    m_state = State::Unloading;
    onUnload();
    auto& list = loadedList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_state = State::Unloaded;
    hide();
    deleteLater();
    if (list.empty())
        endWhenNoFormIsLeft();
}

void Form::showModal(QWidget* owner) {
    if (!isLoaded())
        return;
    const QPointer<QWidget> ownerAlive(owner);
    if (owner)
        window::setOwner(this, owner);
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    m_modalLoop = &loop;
    // The form may be deleted before exec() returns, so members are touched only through this
    // check.
    QPointer<Form> self(this);
    loop.exec();
    if (self) {
        m_modalLoop = nullptr;
        setWindowModality(Qt::NonModal);
    }
    if (ownerAlive && ownerAlive->isVisible())
        window::focusCover(ownerAlive);
}

void Form::closeEvent(QCloseEvent* event) {
    event->accept();
    unload();
}

void Form::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_modalLoop)
        m_modalLoop->quit();
}

// An empty function brings back QCoreApplication::quit().
void setProgramEnd(std::function<void()> end) { programEnd() = std::move(end); }

std::vector<Form*> loadedForms() { return loadedList(); }

void unloadAll() {
    // Unloading one form may load or unload others; walk a copy.
    for (Form* f : loadedForms())
        f->unload();
}

} // namespace platform::forms
