// The standard dialog service, answered by clicking its boxes as a user
// would, and the scripted service the window tests install.
#include "core/DialogService.h"

#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Once the modal box is up, hands it to act (which answers it).
void whenBoxShows(std::function<void(QMessageBox&)> act)
{
    // choose blocks in a modal loop, so a timer polls every 10 ms from inside that loop until the
    // box appears.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopping first and deleting later makes act run only once. The timer can't be deleted
        // directly while its own slot is running.
        poll->stop();
        poll->deleteLater();
        act(*box);
    });
    poll->start(10);
}

// The answer to choose is the index of the pressed button: 0 keeps both, 1 replaces, 2 cancels.
ChoiceRequest threeWay()
{
    ChoiceRequest request;
    request.objectName = QStringLiteral("ThreeWayQuestion");
    request.title = QStringLiteral("File already exists");
    request.text = QStringLiteral("<b>a.txt</b> exists");
    // plainText shows the <b> markup literally, and the test checks this as Qt::PlainText.
    request.plainText = true;
    request.buttons = {{QStringLiteral("KeepBothBtn"), QStringLiteral("Keep both"), ChoiceRequest::Role::Accept},
                       {QStringLiteral("ReplaceBtn"), QStringLiteral("Replace"), ChoiceRequest::Role::Destructive},
                       {QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), ChoiceRequest::Role::Reject}};
    // Enter picks button 0 and Escape picks button 2.
    request.defaultButton = 0;
    request.escapeButton = 2;
    return request;
}

} // namespace

// Shows real QMessageBoxes and answers them from timers, so it needs QTEST_MAIN's QApplication.
class DialogServiceTest : public QObject {
    Q_OBJECT
private slots:
    void theButtonPressedIsTheAnswer_data();
    void theButtonPressedIsTheAnswer();
    void escapeGivesTheEscapeButton();
    void anUnansweredQuestionTimesOut();
    void yesNoDefaultsToNo();
    void aScriptedServiceStandsInAndNotesWhatItWasNotToldAbout();
};

// answer is the index of the named button in threeWay's list.
void DialogServiceTest::theButtonPressedIsTheAnswer_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("answer");
    QTest::newRow("keep both") << "KeepBothBtn" << 0;
    QTest::newRow("replace") << "ReplaceBtn" << 1;
    QTest::newRow("cancel") << "CancelBtn" << 2;
}

// The box's settings are read inside the callback, because the box is gone by the time choose
// returns.
void DialogServiceTest::theButtonPressedIsTheAnswer()
{
    QFETCH(QString, button);
    QFETCH(int, answer);
    QString boxName;
    Qt::TextFormat format = Qt::AutoText;
    QString defaultName;
    QStringList accessibleNames;
    whenBoxShows([&](QMessageBox& box) {
        boxName = box.objectName();
        format = box.textFormat();
        defaultName = box.defaultButton() ? box.defaultButton()->objectName() : QString();
        for (QAbstractButton* b : box.buttons())
            accessibleNames << b->accessibleName();
        // Buttons are found by objectName, which comes from the first field of each button in the
        // request.
        box.findChild<QPushButton*>(button)->click();
    });
    DialogService service;
    QCOMPARE(service.choose(nullptr, threeWay()), answer);
    QCOMPARE(boxName, QStringLiteral("ThreeWayQuestion"));
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(defaultName, QStringLiteral("KeepBothBtn"));
    accessibleNames.sort();
    QCOMPARE(accessibleNames, (QStringList{"Cancel", "Keep both", "Replace"}));
}

void DialogServiceTest::escapeGivesTheEscapeButton()
{
    // Escape gives the escapeButton index, 2, not the TimedOut value.
    whenBoxShows([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    DialogService service;
    QCOMPARE(service.choose(nullptr, threeWay()), 2);
}

void DialogServiceTest::anUnansweredQuestionTimesOut()
{
    ChoiceRequest request = ChoiceRequest::yesOrNo(ChoiceRequest::Kind::Warning, QStringLiteral("Receive File"),
                                                   QStringLiteral("Accept report.pdf?"));
    // No box is answered here, so only the 200 ms timeout can end choose.
    request.timeoutMs = 200;
    QElapsedTimer clock;
    clock.start();
    DialogService service;
    QCOMPARE(service.choose(nullptr, request), ChoiceRequest::TimedOut);
    // 150 rather than 200 allows for timer slack. The box must also be closed afterwards.
    QVERIFY(clock.elapsed() >= 150);
    QVERIFY(!QApplication::activeModalWidget());
}

void DialogServiceTest::yesNoDefaultsToNo()
{
    QString defaultName;
    // askYesNo is true only when YesBtn is pressed, while its default button is NoBtn.
    whenBoxShows([&](QMessageBox& box) {
        defaultName = box.defaultButton() ? box.defaultButton()->objectName() : QString();
        box.findChild<QPushButton*>(QStringLiteral("YesBtn"))->click();
    });
    DialogService service;
    QVERIFY(service.askYesNo(nullptr, QStringLiteral("Confirm"), QStringLiteral("Delete it?")));
    QCOMPARE(defaultName, QStringLiteral("NoBtn"));
}

void DialogServiceTest::aScriptedServiceStandsInAndNotesWhatItWasNotToldAbout()
{
    {
        // ScriptedDialogs replaces Dialogs::service() for as long as it exists. Each call without
        // a handler gets a cancelled answer and adds "kind: text or caption" to unexpected.
        cryvault::testsupport::ScriptedDialogs scripted;
        // The handler gets the request, so the answer can be built from its folder.
        scripted.onOpenFile = [](const FileDialogRequest& request) { return request.folder + "/chosen.txt"; };
        FileDialogRequest request;
        request.caption = QStringLiteral("Select");
        request.folder = QStringLiteral("/home/ann");
        QCOMPARE(Dialogs::service().openFile(nullptr, request), QStringLiteral("/home/ann/chosen.txt"));
        // Not scripted: answered as cancelled, and noted.
        QVERIFY(!Dialogs::service().askYesNo(nullptr, QStringLiteral("Confirm"), QStringLiteral("Delete it?")));
        // saveFile has no handler, so it returns an empty path and its caption is noted.
        QCOMPARE(Dialogs::service().saveFile(nullptr, request), QString());
        QCOMPARE(scripted.unexpected, (QStringList{"choice: Delete it?", "save file: Select"}));
        QCOMPARE(&Dialogs::service(), static_cast<DialogService*>(&scripted));
    }
    // Gone with its test: the standard dialogs are back.
    QVERIFY(dynamic_cast<cryvault::testsupport::ScriptedDialogs*>(&Dialogs::service()) == nullptr);
}

QTEST_MAIN(DialogServiceTest)
#include "DialogServiceTest.moc"
