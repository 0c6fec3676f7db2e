/*
 * Checks that members of a control can be read and written by name through getMember and
 * setMember, and that failed accesses report the right error number. The selection table writes a
 * text, a start and a length into a LineEditTextBox and compares the members read back with the
 * state of the QLineEdit under it. The error table stores closures, which errorNumber runs and
 * turns into a number to compare. The last test makes sure a refused write leaves no trace on the
 * object.
 */
#include "platform/forms/controls.h"
#include "platform/values/error.h"
#include "support/errors.h"

#include <QLineEdit>
#include <QTest>

#include <functional>

using platform::controls::getMember;
using platform::controls::LineEditTextBox;
using platform::controls::setMember;
using support::errorNumber;

namespace {

// An object with one member that can be read but not written.
class ReadOnlyText : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Text READ text)

public:
    QString text() const { return QStringLiteral("fixed"); }
};

} // namespace

class tst_Controls : public QObject {
    Q_OBJECT

private slots:
    void lineEditSelection_data();
    void lineEditSelection();
    void memberErrors_data();
    void memberErrors();
    void missingMemberIsNotAdded();
};

void tst_Controls::lineEditSelection_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("selected");

    QTest::newRow("whole text") << "hello world!" << 0 << 12 << 0 << 12 << "hello world!";
    QTest::newRow("middle") << "hello world!" << 6 << 5 << 6 << 5 << "world";
    // From position 1 "abc" has two characters left, so a length of 10 reads back as 2.
    QTest::newRow("length held within the text") << "abc" << 1 << 10 << 1 << 2 << "bc";
    // The start is held to 3, the end of "abc", which leaves nothing to select.
    QTest::newRow("start held within the text") << "abc" << 10 << 1 << 3 << 0 << "";
    QTest::newRow("negative start is 0") << "abc" << -5 << 1 << 0 << 1 << "a";
    QTest::newRow("empty text") << "" << 0 << 0 << 0 << 0 << "";
}

void tst_Controls::lineEditSelection() {
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, selected);
    QLineEdit edit;
    auto* box = new LineEditTextBox(&edit);
    // Text has to go in first: the start and the length are held within the text present when they
    // are written.
    setMember(box, "Text", text);
    setMember(box, "SelStart", start);
    setMember(box, "SelLength", length);
    QCOMPARE(getMember(box, "SelStart").toInt(), selStart);
    QCOMPARE(getMember(box, "SelLength").toInt(), selLength);
    QCOMPARE(edit.selectedText(), selected);
    QCOMPARE(getMember(box, "Text").toString(), text);
}

void tst_Controls::memberErrors_data() {
    QTest::addColumn<std::function<void()>>("call");
    QTest::addColumn<int>("error");

    using F = std::function<void()>;
    // QFETCH needs the exact column type, so the lambdas are wrapped in F before they go into the
    // row.
    QTest::newRow("read of no object") << F([] { getMember(nullptr, "Text"); }) << 424;
    QTest::newRow("write to no object") << F([] { setMember(nullptr, "Text", 1); }) << 424;
    QTest::newRow("read of a missing member") << F([] {
        QObject o;
        getMember(&o, "SelStart");
    }) << 438;
    QTest::newRow("member names are exact") << F([] {
        QLineEdit edit;
        getMember(new LineEditTextBox(&edit), "selstart");
    }) << 438;
    // The member exists here, so the failure is 380 for a refused value and not 438 for a missing
    // member.
    QTest::newRow("read-only member") << F([] {
        ReadOnlyText o;
        setMember(&o, "Text", QStringLiteral("x"));
    }) << 380;
    // A QPoint has no conversion to the integer that SelStart takes.
    QTest::newRow("value of the wrong kind") << F([] {
        QLineEdit edit;
        setMember(new LineEditTextBox(&edit), "SelStart", QVariant::fromValue(QPoint(1, 2)));
    }) << 380;
}

void tst_Controls::memberErrors() {
    QFETCH(std::function<void()>, call);
    QFETCH(int, error);
    QCOMPARE(errorNumber(call), error);
}

void tst_Controls::missingMemberIsNotAdded() {
    QObject o;
    QCOMPARE(errorNumber([&] { setMember(&o, "SelStart", 0); }), 438);
    // QObject::setProperty creates a dynamic property when the name is not declared. An empty list
    // proves that the failed write did not take that path.
    QVERIFY(o.dynamicPropertyNames().isEmpty());
}

QTEST_MAIN(tst_Controls)
#include "tst_controls.moc"
