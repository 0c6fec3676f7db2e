#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class QLineEdit;

// The controls that the program reaches by member name. Their members are Qt properties, so
// that any object offering a member of that name serves and a missing one is an error.
namespace platform::controls {

// The value of the member name of object. Raises ObjectRequired for a null object and
// MemberNotFound when it has no readable property of that name.
QVariant getMember(const QObject* object, const char* name);
// Sets the member name of object to value. Raises as getMember, and InvalidPropertyValue when
// the member is read-only or refuses the value.
void setMember(QObject* object, const char* name, const QVariant& value);

// A text box: SelStart (caret position, 0-based), SelLength and Text, positions and lengths in
// characters (UTF-16 code units).
class TextBox : public QObject {
    Q_OBJECT
    Q_PROPERTY(int SelStart READ selStart WRITE setSelStart)
    Q_PROPERTY(int SelLength READ selLength WRITE setSelLength)
    Q_PROPERTY(QString Text READ text WRITE setText)

public:
    using QObject::QObject;

    virtual int selStart() const = 0;
    // Puts the caret at start (held within the text) and selects nothing.
    virtual void setSelStart(int start) = 0;
    virtual int selLength() const = 0;
    // Selects length characters from SelStart on (held within the text).
    virtual void setSelLength(int length) = 0;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
};

// The text box over a QLineEdit; it is a child of the line edit and goes with it.
class LineEditTextBox : public TextBox {
    Q_OBJECT

public:
    explicit LineEditTextBox(QLineEdit* edit);

    int selStart() const override;
    void setSelStart(int start) override;
    int selLength() const override;
    void setSelLength(int length) override;
    QString text() const override;
    void setText(const QString& text) override;

private:
    QLineEdit* m_edit;
};

} // namespace platform::controls
