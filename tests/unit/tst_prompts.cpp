// Qt's own modal dialogs as the program uses them: the open-file dialog
// returns what the user typed and opens as requested; the message boxes
// show their icon, title and text, and close with OK.
#include "ui/QtPrompts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace qv;

// Runs the program's modal dialogs for real and answers them from inside. A test queues a
// zero-delay timer, then makes a QtPrompts call that blocks; the timer's lambda runs in the
// dialog's own event loop, finds the dialog as the active modal widget, checks or operates it and
// closes it, so the call can return. A failed check in a lambda leaves only that lambda, so each
// one sets a flag on its last line, and the test body checks the flag after the call.
class PromptsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void typedNameOpensThatFile_data();
    void typedNameOpensThatFile();
    void dialogAsAsked_data();
    void dialogAsAsked();
    void messageBoxes_data();
    void messageBoxes();
};

void PromptsTest::typedNameOpensThatFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("absolute"); // typed with its folder
    QTest::newRow("plain") << QStringLiteral("plain.jpg") << true << false;
    QTest::newRow("a quote inside") << QStringLiteral("quote\"d.jpg") << true << false;
    QTest::newRow("a quote inside, with its folder") << QStringLiteral("quote\"d.jpg") << true << true;
    // The quotes belong to the file's name. Taken as delimiters they would leave whole, which is
    // one of the decoys.
    QTest::newRow("quoted whole") << QStringLiteral("\"whole\".jpg") << true << false;
    // The name must come back although no file has it; split at its quotes, it would yield the
    // decoy b.jpg.
    QTest::newRow("two quotes, no such file") << QStringLiteral("a\" \"b.jpg") << false << false;
    QTest::newRow("spaces and a comma") << QStringLiteral("my poster, 2.jpg") << true << false;
}

void PromptsTest::typedNameOpensThatFile()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QFETCH(bool, absolute);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    // Decoys: the names that reading the typed text as a list of names would
    // give.
    for (const QString &decoy : {QStringLiteral("d.jpg"), QStringLiteral("whole"), QStringLiteral("b.jpg")}) {
        // The decoys really exist, so a wrong split is accepted by the dialog and shows up as a
        // wrong path: quote"d.jpg cut at its quote gives d.jpg.
        QFile f(dir.filePath(decoy));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    if (exists) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write("x") == 1);
    }

    bool typed = false;
    // Queued before openFile, which does not return until the dialog closes.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // A check that fails below must not leave the dialog open.
        const auto closeAnyway = qScopeGuard([dialog] {
            // After a successful click the dialog is already hidden. Rejecting it then could turn
            // the accepted result into a cancelled one.
            if (dialog->isVisible())
                dialog->reject();
        });
        // A name typed without a folder is resolved against this directory; the request itself
        // sets no folder.
        dialog->setDirectory(dir.path());
        // This is the object name inside Qt's own widget dialog, so the lookup finds nothing in a
        // dialog drawn by the platform.
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        // Typed as the user types: into the focused field, key by key.
        const QString text = absolute ? path : name;
        dialog->activateWindow();
        // A widget has keyboard focus only while its window is active, so the focus check below
        // depends on this wait.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        edit->setFocus(Qt::OtherFocusReason);
        QVERIFY(edit->hasFocus());
        edit->clear();
        QTest::keyClicks(edit, text);
        // Confirms that neither leftover text nor completion changed what was typed before it is
        // submitted.
        QCOMPARE(edit->text(), text);
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY(buttons);
        QPushButton *open = buttons->button(QDialogButtonBox::Open);
        // click() does nothing on a disabled button, and the dialog would stay open.
        QVERIFY(open && open->isEnabled());
        open->click();
        typed = true;
    });
    QtPrompts prompts;
    OpenFileRequest request;
    request.title = QStringLiteral("open");
    request.filters = {{QStringLiteral("all"), {QStringLiteral("*")}}};
    const std::optional<QString> chosen = prompts.openFile(nullptr, request);
    QVERIFY(typed);
    QVERIFY(chosen);
    // The full path is expected even when only the bare name was typed.
    QCOMPARE(*chosen, path);
}

void PromptsTest::dialogAsAsked_data()
{
    QTest::addColumn<int>("selected");
    QTest::newRow("the first filter chosen") << 0;
    QTest::newRow("the last filter chosen") << 2;
}

// The dialog starts in the requested folder and shows each filter's own
// text, in order, with the requested one selected. It is the desktop's own
// dialog where the platform theme offers one: nothing forces Qt's.
void PromptsTest::dialogAsAsked()
{
    QFETCH(int, selected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    OpenFileRequest request;
    request.title = QStringLiteral("open");
    // The labels differ from what the patterns would give: *.JPG is in no label, and the first
    // label has commas and parentheses of its own. Text built from the patterns would fail the
    // comparison.
    request.filters = {
        {QStringLiteral("JPEG (*.jpg,*.jpeg)"), {QStringLiteral("*.jpg"), QStringLiteral("*.JPG")}},
        {QStringLiteral("bitmaps"), {QStringLiteral("*.bmp")}},
        {QStringLiteral("all (*.bmp,*.jpg)"), {QStringLiteral("*.bmp"), QStringLiteral("*.jpg")}}};
    request.selectedFilter = selected;
    request.folder = dir.path();

    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // Unconditional here, since nothing accepts this dialog: it ends cancelled, which is why
        // openFile must return nullopt.
        const auto closeAnyway = qScopeGuard([dialog] { dialog->reject(); });
        QVERIFY(!dialog->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(dialog->directory().absolutePath(), dir.path());
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        QStringList shown;
        for (int i = 0; i < types->count(); ++i)
            shown << types->itemText(i);
        QCOMPARE(shown,
                 (QStringList{request.filters[0].label, request.filters[1].label, request.filters[2].label}));
        QCOMPARE(types->currentIndex(), selected);
        seen = true;
    });
    QtPrompts prompts;
    QCOMPARE(prompts.openFile(nullptr, request), std::nullopt);
    QVERIFY(seen);
}

void PromptsTest::messageBoxes_data()
{
    QTest::addColumn<bool>("information");
    QTest::addColumn<int>("icon");
    QTest::newRow("critical") << false << int(QMessageBox::Critical);
    QTest::newRow("information") << true << int(QMessageBox::Information);
}

void PromptsTest::messageBoxes()
{
    QFETCH(bool, information);
    QFETCH(int, icon);
    bool answered = false;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        const auto closeAnyway = qScopeGuard([box] {
            if (box->isVisible())
                box->reject();
        });
        QCOMPARE(int(box->icon()), icon);
        QCOMPARE(box->windowTitle(), QStringLiteral("title"));
        // The program's CR LF line breaks, as Qt breaks lines.
        QCOMPARE(box->text(), QStringLiteral("first line\nsecond line"));
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        // The comparison above has established that OK is there, so button() does not return null.
        box->button(QMessageBox::Ok)->click();
        answered = true;
    });
    QtPrompts prompts;
    const QString text = QStringLiteral("first line\r\nsecond line");
    if (information)
        prompts.information(nullptr, text, QStringLiteral("title"));
    else
        prompts.critical(nullptr, text, QStringLiteral("title"));
    // False if the lambda never ran or stopped at a failed check.
    QVERIFY(answered);
}

QTEST_MAIN(PromptsTest)
#include "tst_prompts.moc"
