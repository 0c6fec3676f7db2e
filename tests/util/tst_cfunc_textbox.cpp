#include "platform/forms/controls.h"
#include "util/cFunc.h"

#include <QLineEdit>
#include <QTest>

#include <memory>

using util::cFunc;

namespace {

// SelStart and Text, but no SelLength.
class NoSelLength : public QObject {
    Q_OBJECT
    Q_PROPERTY(int SelStart READ selStart WRITE setSelStart)
    Q_PROPERTY(QString Text READ text)

public:
    int selStart() const { return m_start; }
    void setSelStart(int s) { m_start = s; }
    QString text() const { return QStringLiteral("abc"); }
    // Starts at 2 so that the 0 expected after the call proves that SelStart was written before
    // the missing SelLength stopped it.
    int m_start = 2;
};

// SelStart that cannot be written.
class FixedSelStart : public QObject {
    Q_OBJECT
    Q_PROPERTY(int SelStart READ selStart)
    Q_PROPERTY(int SelLength READ selLength WRITE setSelLength)
    Q_PROPERTY(QString Text READ text)

public:
    // The other two properties are complete, so the missing WRITE is the only reason to fail.
    int selStart() const { return 1; }
    int selLength() const { return 0; }
    void setSelLength(int) {}
    QString text() const { return QStringLiteral("abc"); }
};

// A Text that is no text.
class PointText : public QObject {
    Q_OBJECT
    Q_PROPERTY(int SelStart READ selStart WRITE setSelStart)
    Q_PROPERTY(int SelLength READ selLength WRITE setSelLength)
    Q_PROPERTY(QPoint Text READ text)

public:
    int selStart() const { return 0; }
    void setSelStart(int) {}
    int selLength() const { return 0; }
    void setSelLength(int) {}
    // QVariant has no conversion from QPoint to a string, so this Text can be read but not used as
    // text.
    QPoint text() const { return {1, 2}; }
};

} // namespace

class tst_cFuncTextBox : public QObject {
    Q_OBJECT

private slots:
    void selectsAll_data();
    void selectsAll();
    void failures_data();
    void failures();
};

void tst_cFuncTextBox::selectsAll_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");

    QTest::newRow("12 characters, caret at the end") << "hello world!" << 12;
    QTest::newRow("caret in the middle") << "hello world!" << 5;
    QTest::newRow("full-width text") << "日本語のテキスト" << 3;
    QTest::newRow("empty") << "" << 0;
}

void tst_cFuncTextBox::selectsAll() {
    QFETCH(QString, text);
    QFETCH(int, caret);
    QLineEdit edit(text);
    // The caret is away from 0 in the rows with text, so a selection start of 0 is the work of the
    // call.
    edit.setCursorPosition(caret);
    auto* box = new platform::controls::LineEditTextBox(&edit);
    QCOMPARE(cFunc().HeightRightText(box), 0);
    QCOMPARE(box->selStart(), 0);
    // Length is in UTF-16 units, not bytes: 8 for the Japanese row.
    QCOMPARE(box->selLength(), int(text.size()));
    // Asks the widget itself, to show that the selection went through the box to the QLineEdit.
    QCOMPARE(edit.selectedText(), text);
}

void tst_cFuncTextBox::failures_data() {
    // Shared pointers keep the objects alive in the table after this function returns.
    QTest::addColumn<std::shared_ptr<QObject>>("object");
    QTest::addColumn<int>("error");
    // The value -1 marks rows whose object has no SelStart to look at.
    QTest::addColumn<int>("selStartAfter");

    QTest::newRow("no object") << std::shared_ptr<QObject>() << 424 << -1;
    QTest::newRow("object without the members") << std::make_shared<QObject>() << 438 << -1;
    QTest::newRow("missing SelLength, SelStart stays set")
        << std::shared_ptr<QObject>(std::make_shared<NoSelLength>()) << 438 << 0;
    QTest::newRow("read-only SelStart")
        << std::shared_ptr<QObject>(std::make_shared<FixedSelStart>()) << 380 << 1;
    QTest::newRow("Text that is no text")
        << std::shared_ptr<QObject>(std::make_shared<PointText>()) << 13 << 0;
}

void tst_cFuncTextBox::failures() {
    QFETCH(std::shared_ptr<QObject>, object);
    QFETCH(int, error);
    QFETCH(int, selStartAfter);
    // Errors come back as the return value here, so no try block is needed.
    QCOMPARE(cFunc().HeightRightText(object.get()), error);
    // Also keeps the row without an object from using a null pointer.
    if (selStartAfter >= 0)
        QCOMPARE(object->property("SelStart").toInt(), selStartAfter);
}

// A QLineEdit is a widget and needs the full QApplication that this macro creates.
QTEST_MAIN(tst_cFuncTextBox)
#include "tst_cfunc_textbox.moc"
