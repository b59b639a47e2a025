/*
 * Tests WidgetPrompt's message boxes and file dialog, and ProgressWindow. Each prompt call blocks
 * in a modal loop, so the test arms a single-shot timer before making it. The timer's lambda finds
 * the active modal widget, records what it shows and closes it, after which the call returns and
 * the test compares the recorded values.
 */
#include "platform/ui/ProgressWindow.h"
#include "platform/ui/WidgetPrompt.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// The message boxes behind the prompt interface: the named default button
// is the one Enter presses.
class TestWidgetPrompt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void enterPressesTheDefaultButton_data();
    void enterPressesTheDefaultButton();
    void openDialogShowsCaptionsAndKeepsTheFilterIndex();
    void boxesShowTheWholeTitle_data();
    void boxesShowTheWholeTitle();
    void progressWindowIsTitled();
};

void TestWidgetPrompt::enterPressesTheDefaultButton_data()
{
    // Each row gives the answer to make the default and the caption expected on the button that
    // then becomes the default.
    QTest::addColumn<Prompt::Answer>("defaultAnswer");
    QTest::addColumn<QString>("defaultCaption");
    QTest::newRow("はい") << Prompt::Answer::Yes << QStringLiteral("はい");
    QTest::newRow("いいえ") << Prompt::Answer::No << QStringLiteral("いいえ");
}

void TestWidgetPrompt::enterPressesTheDefaultButton()
{
    QFETCH(Prompt::Answer, defaultAnswer);
    QFETCH(QString, defaultCaption);
    WidgetPrompt prompt;
    QString shownDefault;
    // The timer fires inside question's modal loop, while the box is the active modal widget.
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        // With no default button the recorded caption is empty, so the comparison fails and
        // nothing is dereferenced.
        shownDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
        // Return presses the default button, so the answer returned must equal the default that
        // was passed in.
        QTest::keyClick(box, Qt::Key_Return);
    });
    const Prompt::Answer answer = prompt.question(QStringLiteral("質問"), defaultAnswer);
    QCOMPARE(shownDefault, defaultCaption);
    QCOMPARE(answer, defaultAnswer);
}

void TestWidgetPrompt::openDialogShowsCaptionsAndKeepsTheFilterIndex()
{
    // The dialog remembers its state in the user's configuration: a private one.
    TestEnvironment env;
    WidgetPrompt prompt;
    QStringList shown;
    QString current;
    QTimer::singleShot(100, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // The filter box is found by the object name Qt's own widget dialog gives it; a native
        // dialog has no such child, and the check would fail.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        for (int i = 0; i < types->count(); ++i)
            shown << types->itemText(i);
        current = types->currentText();
        // The dialog is rejected, so openFileNames returns an empty list.
        dialog->reject();
    });
    // The index goes in as 1 and must select the second filter; each filter is a caption followed
    // by its pattern, and only the caption is shown, so "E-Mailファイル(*.eml) (*.eml)" appears as
    // "E-Mailファイル(*.eml)".
    int index = 1;
    const QStringList chosen = prompt.openFileNames(
        env.root(),
        QStringLiteral("テキストファイル (*.txt) (*.txt);;E-Mailファイル(*.eml) (*.eml);;全てのファイル(*.*) (*)"),
        &index);
    QVERIFY(chosen.isEmpty());
    QCOMPARE(shown,
             (QStringList{QStringLiteral("テキストファイル (*.txt)"), QStringLiteral("E-Mailファイル(*.eml)"),
                          QStringLiteral("全てのファイル(*.*)")}));
    QCOMPARE(current, QStringLiteral("E-Mailファイル(*.eml)"));
}

void TestWidgetPrompt::boxesShowTheWholeTitle_data()
{
    // kind chooses the method: 0 calls question, 1 information, 2 error.
    QTest::addColumn<int>("kind");
    QTest::newRow("question") << 0;
    QTest::newRow("information") << 1;
    QTest::newRow("error") << 2;
}

// A one-word message still gives the title bar room for "Tallowin 管理".
void TestWidgetPrompt::boxesShowTheWholeTitle()
{
    QFETCH(int, kind);
    WidgetPrompt prompt;
    QString title;
    int width = 0;
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        width = box->width();
        // done(0) closes any of the three boxes, whatever its buttons are.
        box->done(0);
    });
    if (kind == 0)
        prompt.question(QStringLiteral("はい?"));
    else if (kind == 1)
        prompt.information(QStringLiteral("済"));
    else
        prompt.error(QStringLiteral("否"));
    QCOMPARE(title, QStringLiteral("Tallowin 管理"));
    QFont bold = QApplication::font();
    bold.setBold(true);
    // The box must be at least 60 px wider than the title in the bold application font; a title
    // 100 px wide needs a box of 160 px or more.
    const int needed = QFontMetrics(bold).horizontalAdvance(title) + 60;
    QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
}

void TestWidgetPrompt::progressWindowIsTitled()
{
    QWidget window;
    // A progress window with no cancel text and a maximum of 0 must still carry the fixed title,
    // block only its parent window, and appear at once.
    ProgressWindow progress(QStringLiteral("取込中"), QString(), 0, &window);
    QCOMPARE(progress.windowTitle(), QStringLiteral("Tallowin 管理"));
    QCOMPARE(progress.windowModality(), Qt::WindowModal);
    QCOMPARE(progress.minimumDuration(), 0);

    // Enter does not press 中止, wherever the focus is; a click does.
    ProgressWindow run(QStringLiteral("取込中"), QStringLiteral("中止"), 100, &window);
    window.show();
    run.show();
    QVERIFY(QTest::qWaitForWindowExposed(&run));
    auto* cancel = run.findChild<QPushButton*>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("中止"));
    QSignalSpy cancelled(&run, &QProgressDialog::canceled);
    // Return on the window, then Return and Enter on the focused button, must all leave the cancel
    // signal unsent.
    QTest::keyClick(&run, Qt::Key_Return);
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Return);
    QTest::keyClick(cancel, Qt::Key_Enter);
    QCOMPARE(cancelled.count(), 0);
    cancel->click();
    // A mouse click on the button is the one way that cancels, and it emits once.
    QCOMPARE(cancelled.count(), 1);
}

// QTEST_MAIN builds a full QApplication, which the widgets need.
QTEST_MAIN(TestWidgetPrompt)
#include "tst_WidgetPrompt.moc"
