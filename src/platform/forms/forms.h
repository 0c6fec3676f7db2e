#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QEventLoop;

// The forms runtime the windows rely on: a list of loaded forms; a form is reached through one
// accessor, instance<T>(), that loads it (hidden) on first reference; unload() runs the form's
// Unload event, takes it off the list at once, hides it and deletes it later from the event loop,
// so code of the form that is still running stays safe. The next reference loads a fresh form.
// The program ends when the list is empty once the running handler has returned.
namespace platform::forms {

class Form : public QWidget {
    Q_OBJECT
public:
    explicit Form(Qt::WindowFlags flags = {});
    ~Form() override;

    bool isLoaded() const { return m_state == State::Loaded; }

    // Runs the Load event and puts the form on the loaded list; the accessor calls it.
    void load();
    // Runs the Unload event and unloads the form; does nothing when it is not loaded or its
    // Unload event is already running.
    void unload();
    // Shows the form modal, belonging to owner when there is one (above it; owner has the
    // keyboard focus again afterwards); returns when it is hidden or unloaded.
    void showModal(QWidget* owner = nullptr);

protected:
    virtual void onLoad() {}
    virtual void onUnload() {}

    // The close box unloads the form.
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum class State { New, Loaded, Unloading, Unloaded };
    State m_state = State::New;
    QEventLoop* m_modalLoop = nullptr;
};

// What happens when no form is left: QCoreApplication::quit() unless a test installed another.
void setProgramEnd(std::function<void()> end);

// The forms loaded now, in the order they were loaded.
std::vector<Form*> loadedForms();
// Unloads every loaded form; a form whose Unload event is running is left to finish.
void unloadAll();

// One accessor per form type: the loaded form, loading a new one when there is none.
template <class T> class FormRef {
public:
    T& get() {
        if (!m_form || !m_form->isLoaded()) {
            m_form = new T;
            m_form->load();
        }
        return *m_form;
    }
    // The loaded form, or nullptr; never loads.
    T* ifLoaded() const { return (m_form && m_form->isLoaded()) ? m_form.data() : nullptr; }

private:
    QPointer<T> m_form;
};

template <class T> FormRef<T>& formRef() {
    static FormRef<T> ref;
    return ref;
}

// The form of type T, loaded (hidden) if it was not.
template <class T> T& instance() { return formRef<T>().get(); }
// The form of type T if it is loaded, else nullptr.
template <class T> T* loadedInstance() { return formRef<T>().ifLoaded(); }

} // namespace platform::forms
