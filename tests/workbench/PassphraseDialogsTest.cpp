#include "exchange/ProtectionDialog.h"
#include "support/WidgetLookup.h"
#include "workbench/RsaKeyDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

#include <functional>
#include <memory>

using cryvault::testsupport::child;

// The passphrase dialogs close only on a passphrase they can use, and say
// why they stay open where the user reads it.
class PassphraseDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void closesOnlyOnAUsablePassphrase_data();
    void closesOnlyOnAUsablePassphrase();
    void fieldsAreNamedAndTiedToTheirCaptions();
};

namespace {
struct Dialog {
    std::unique_ptr<QDialog> dialog;
    QString fieldName;
};

using MakeDialog = std::function<Dialog()>;

Dialog rsaExportOfThePrivateKey()
{
    auto dialog = std::make_unique<RsaKeyDialog>(RsaKeyDialog::Purpose::Export, true);
    child<QRadioButton>(*dialog, "RDPRIVATEKEY")->setChecked(true);
    return {std::move(dialog), QStringLiteral("KeyPassphrase")};
}

Dialog rsaImport()
{
    return {std::make_unique<RsaKeyDialog>(RsaKeyDialog::Purpose::Import, true), QStringLiteral("KeyPassphrase")};
}

Dialog packageWithAPassphrase()
{
    auto dialog = std::make_unique<ProtectionDialog>(ProtectionDialog::Purpose::Make);
    child<QRadioButton>(*dialog, "RDPASSPHRASE")->setChecked(true);
    return {std::move(dialog), QStringLiteral("Passphrase")};
}

Dialog protectedPackage()
{
    return {std::make_unique<ProtectionDialog>(ProtectionDialog::Purpose::Open), QStringLiteral("Passphrase")};
}
} // namespace

Q_DECLARE_METATYPE(MakeDialog)

void PassphraseDialogsTest::closesOnlyOnAUsablePassphrase_data()
{
    QTest::addColumn<MakeDialog>("make");
    QTest::addColumn<QString>("passphrase");
    QTest::addColumn<QString>("confirmation"); // ignored where nothing is confirmed
    QTest::addColumn<QString>("problem");      // empty: the dialog closes

    const QString differ = QStringLiteral("The two passphrases differ.");
    QTest::newRow("rsa export, matching") << MakeDialog(rsaExportOfThePrivateKey) << "s3cret"
                                          << "s3cret"
                                          << "";
    QTest::newRow("rsa export, differing") << MakeDialog(rsaExportOfThePrivateKey) << "s3cret"
                                           << "s3cre" << differ;
    QTest::newRow("rsa export, unencrypted") << MakeDialog(rsaExportOfThePrivateKey) << ""
                                             << ""
                                             << "";
    QTest::newRow("rsa import, given") << MakeDialog(rsaImport) << "s3cret"
                                       << ""
                                       << "";
    QTest::newRow("rsa import, empty") << MakeDialog(rsaImport) << ""
                                       << ""
                                       << "Enter the passphrase.";
    QTest::newRow("package, matching") << MakeDialog(packageWithAPassphrase) << "open"
                                       << "open"
                                       << "";
    QTest::newRow("package, differing") << MakeDialog(packageWithAPassphrase) << "open"
                                        << "Open" << differ;
    QTest::newRow("package, empty") << MakeDialog(packageWithAPassphrase) << ""
                                    << ""
                                    << "Enter a passphrase.";
    QTest::newRow("opening a package, given") << MakeDialog(protectedPackage) << "open"
                                              << ""
                                              << "";
    QTest::newRow("opening a package, empty") << MakeDialog(protectedPackage) << ""
                                              << ""
                                              << "Enter the passphrase.";
}

void PassphraseDialogsTest::closesOnlyOnAUsablePassphrase()
{
    QFETCH(MakeDialog, make);
    QFETCH(QString, passphrase);
    QFETCH(QString, confirmation);
    QFETCH(QString, problem);

    Dialog d = make();
    d.dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.dialog.get()));
    child<QLineEdit>(*d.dialog, qPrintable(d.fieldName))->setText(passphrase);
    if (auto* confirm = d.dialog->findChild<QLineEdit*>("Confirm" + d.fieldName))
        confirm->setText(confirmation);
    d.dialog->accept();

    auto* shown = child<QLabel>(*d.dialog, qPrintable(d.fieldName + "Problem"));
    if (problem.isEmpty()) {
        QCOMPARE(d.dialog->result(), int(QDialog::Accepted));
        QVERIFY(!shown->isVisible());
    } else {
        QVERIFY(d.dialog->isVisible());
        QCOMPARE(d.dialog->result(), int(QDialog::Rejected));
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->text(), problem);
    }
}

void PassphraseDialogsTest::fieldsAreNamedAndTiedToTheirCaptions()
{
    for (const MakeDialog& make : {MakeDialog(rsaExportOfThePrivateKey), MakeDialog(packageWithAPassphrase)}) {
        Dialog d = make();
        for (const QString& name : {d.fieldName, "Confirm" + d.fieldName}) {
            auto* field = child<QLineEdit>(*d.dialog, qPrintable(name));
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            QVERIFY(!field->accessibleName().isEmpty());
            bool tied = false;
            for (QLabel* caption : d.dialog->findChildren<QLabel*>())
                tied = tied
                    || (caption->buddy() == field && caption->text().remove('&').startsWith(field->accessibleName()));
            QVERIFY2(tied, qPrintable(name));
        }
    }
}

QTEST_MAIN(PassphraseDialogsTest)
#include "PassphraseDialogsTest.moc"
