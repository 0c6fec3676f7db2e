/*
 * Reads and writes Qt properties by name through the meta-object, and adapts a QLineEdit to the
 * TextBox members. Both accessors look the property up through member(), which raises before
 * anything is touched.
 */
#include "platform/forms/controls.h"

#include "platform/values/error.h"

#include <QLineEdit>
#include <QMetaProperty>

#include <algorithm>

namespace platform::controls {
namespace {

// Only declared properties count: QObject::setProperty would add a dynamic one instead of
// failing, and a caller could not tell a typo from a member.
QMetaProperty member(const QObject* object, const char* name) {
    if (!object)
        raise(ErrorCode::ObjectRequired);
    // The meta-object is that of the object's actual class, and the lookup includes inherited
    // properties.
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfProperty(name);
    if (index < 0)
        raise(ErrorCode::MemberNotFound);
    return meta->property(index);
}

} // namespace

QVariant getMember(const QObject* object, const char* name) {
    const QMetaProperty p = member(object, name);
    if (!p.isReadable())
        raise(ErrorCode::MemberNotFound);
    return p.read(object);
}

void setMember(QObject* object, const char* name, const QVariant& value) {
    QMetaProperty p = member(object, name);
    // write() also returns false when the value cannot be converted to the property's type.
    if (!p.isWritable() || !p.write(object, value))
        raise(ErrorCode::InvalidPropertyValue);
}

LineEditTextBox::LineEditTextBox(QLineEdit* edit) : TextBox(edit), m_edit(edit) {}

int LineEditTextBox::selStart() const {
    // Without a selection selectionStart() is -1, so the caret stands in.
    return m_edit->hasSelectedText() ? m_edit->selectionStart() : m_edit->cursorPosition();
}

void LineEditTextBox::setSelStart(int start) {
    m_edit->deselect();
    m_edit->setCursorPosition(std::clamp(start, 0, int(m_edit->text().size())));
}

int LineEditTextBox::selLength() const { return m_edit->selectionLength(); }

void LineEditTextBox::setSelLength(int length) {
    // Read before deselect(): with characters 2 to 4 selected the caret may be at 5, which
    // selStart() would then return.
    const int start = selStart();
    // With 10 characters and start 7, a length of 5 becomes 3.
    length = std::clamp(length, 0, int(m_edit->text().size()) - start);
    m_edit->deselect();
    m_edit->setCursorPosition(start);
    if (length > 0)
        m_edit->setSelection(start, length);
}

QString LineEditTextBox::text() const { return m_edit->text(); }

void LineEditTextBox::setText(const QString& text) { m_edit->setText(text); }

} // namespace platform::controls
