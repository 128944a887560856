/*
 * Moves data between history records and the Encrypt tab's panels, finding each control by its
 * object name. fillPanel chooses the panel from the record's EncrpType. It fills the RSA panel or
 * one of four symmetric panels described by a table of control names, then asks the caller to show
 * that panel. takePanelState copies the panel's memo and extra fields back into a HistoryWrite. A
 * missing control throws a runtime_error, and the controls already set before it keep their new
 * values.
 */
#include "HistoryReopen.h"

#include "workbench/PanelControls.h"
#include "workbench/PanelLookups.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <stdexcept>

namespace HistoryReopen {
namespace {

template<typename T>
T* control(QWidget* panels, const char* name)
{
    // Searches all descendants of panels, not just its direct children.
    T* found = panels->findChild<T*>(QLatin1String(name));
    if (!found)
        throw std::runtime_error(std::string("The Encrypt tab has no control named ") + name);
    return found;
}

// The controls one symmetric panel is filled through.
struct SymmetricNames {
    Algorithm algorithm;
    const char* key;
    const char* plainFile;
    const char* encryptedFile;
    const char* plainMemo;
    const char* encryptedMemo;
    const char* mode;
    const char* format;
    const char* keyLength;
    const char* tagFile;
};

// Only the AES GCM panel has a tag-file field; nullptr marks the others so that fillSymmetric
// skips it.
constexpr SymmetricNames SymmetricPanels[] = {
    {Algorithm::AES, "AEEdtKey", "AEEdit1", "AEEdit2", "AEMemo1", "AEMemo2", "AECMBMode", "AECMBFormt", "AECMBKeyLen",
     nullptr},
    {Algorithm::AESGCM, "AEGEditKey", "AEGEdit1", "AEGEdit2", "AEGMemo1", "AEGMemo2", "AEGCMBMode", "AEGCMBFormt",
     "AEGCMBKeyLen", "AEGTagEdit2"},
    {Algorithm::SPECK, "SPKEditKey", "SPKEdit1", "SPKEdit2", "SPKMemo1", "SPKMemo2", "SPKCMBMode", "SPKCMBFormt",
     "SPKCMBKeyLen", nullptr},
    {Algorithm::Salsa, "SALEditKey", "SALEdit1", "SALEdit2", "SALMemo1", "SALMemo2", "SALCMBMode", "SALCMBFormt",
     "SALCMBKeyLen", nullptr},
};

QString textOf(const std::optional<QString>& value)
{
    return value.value_or(QString());
}

// A secret that is null and one that did not open both fill as empty text.
QString textOf(const SecretValue<QString>& value)
{
    return value.value.value_or(QString());
}

QString keyLengthText(const HistoryRecord& record)
{
    // A record without a key length gives empty text to the lookup.
    return record.KeyLength ? QString::number(*record.KeyLength) : QString();
}

void fillSymmetric(const SymmetricNames& names, const HistoryRecord& record, QWidget* panels)
{
    const QString algorithm = algorithmName(names.algorithm);
    // A key that did not open leaves the key field empty.
    control<QLineEdit>(panels, names.key)->setText(textOf(record.Key));
    // The recorded source may have changed since: a decryption into it asks first.
    PanelControls::setRecalledFileText(control<QLineEdit>(panels, names.plainFile), textOf(record.OrgFilePath));
    PanelControls::setRecalledFileText(control<QLineEdit>(panels, names.encryptedFile), textOf(record.DstFilePath));
    PanelControls::setMemoText(control<QPlainTextEdit>(panels, names.plainMemo), textOf(record.OrgMemo));
    PanelControls::setMemoText(control<QPlainTextEdit>(panels, names.encryptedMemo), textOf(record.EncMemo));
    if (names.tagFile)
        PanelControls::setRecalledFileText(control<QLineEdit>(panels, names.tagFile), textOf(record.ExtraField));
    control<QComboBox>(panels, names.mode)->setCurrentIndex(FindModeIndex(textOf(record.Mode), algorithm));
    control<QComboBox>(panels, names.format)->setCurrentIndex(FindFormatIndex(textOf(record.Format), algorithm));
    // SPECK records keep the selector's position itself as their key length.
    auto* keyLength = control<QComboBox>(panels, names.keyLength);
    if (names.algorithm == Algorithm::SPECK)
        keyLength->setCurrentIndex(record.KeyLength.value_or(-1));
    else
        keyLength->setCurrentIndex(FindKeyLengthIndex(keyLengthText(record), algorithm));
}

void fillRsa(const HistoryRecord& record, QWidget* panels)
{
    const QString algorithm = algorithmName(Algorithm::RSA);
    // The selectors first: a change of format re-encodes the key fields, which
    // must then end up holding the stored texts unchanged.
    control<QComboBox>(panels, "RSACMBType")->setCurrentIndex(FindModeIndex(textOf(record.Mode), algorithm));
    control<QComboBox>(panels, "RSACMBFormt")->setCurrentIndex(FindFormatIndex(textOf(record.Format), algorithm));
    control<QComboBox>(panels, "RSACMBKEYLEN")->setCurrentIndex(FindKeyLengthIndex(keyLengthText(record), algorithm));
    control<QLineEdit>(panels, "RSAEditKey1")->setText(textOf(record.Key));
    control<QLineEdit>(panels, "RSAEditKey2")->setText(textOf(record.ExtraField));
    control<QLineEdit>(panels, "RSAEditKey3")->setText(textOf(record.XtraKey));
    control<QLineEdit>(panels, "RSAEdit4")->setText(textOf(record.OrgFilePath));
    PanelControls::setMemoText(control<QPlainTextEdit>(panels, "RSAMemo1"), textOf(record.OrgMemo));
    PanelControls::setMemoText(control<QPlainTextEdit>(panels, "RSAMemo2"), textOf(record.EncMemo));
}

} // namespace

bool fillPanel(const HistoryRecord& record, QWidget* panels, const std::function<void(Algorithm)>& showAlgorithm)
{
    // An absent or unknown EncrpType gives no algorithm, so nothing is filled.
    const std::optional<Algorithm> algorithm = algorithmNamed(textOf(record.EncrpType));
    if (!algorithm)
        return false;
    if (*algorithm == Algorithm::RSA) {
        fillRsa(record, panels);
    } else {
        const auto names = std::find_if(std::begin(SymmetricPanels), std::end(SymmetricPanels),
                                        [&](const SymmetricNames& panel) { return panel.algorithm == *algorithm; });
        // An algorithm with no panel in the table, such as SHA3, returns false before any control
        // is touched.
        if (names == std::end(SymmetricPanels))
            return false;
        fillSymmetric(*names, record, panels);
    }
    // Called only after every control has been filled.
    showAlgorithm(*algorithm);
    return true;
}

void takePanelState(Algorithm algorithm, QWidget* panels, HistoryWrite& write)
{
    // SHA3 has an entry here although fillPanel fills no panel for it, so its encrypted text is
    // still taken into the write.
    static constexpr std::pair<Algorithm, const char*> EncryptedMemos[] = {
        {Algorithm::AES, "AEMemo2"},    {Algorithm::AESGCM, "AEGMemo2"}, {Algorithm::SPECK, "SPKMemo2"},
        {Algorithm::Salsa, "SALMemo2"}, {Algorithm::RSA, "RSAMemo2"},    {Algorithm::SHA3, "SHAMemo2"},
    };
    write.encrpType = algorithmName(algorithm);
    // An algorithm missing from this list leaves encMemo as it was.
    for (const auto& [panel, memo] : EncryptedMemos)
        if (panel == algorithm)
            write.encMemo = PanelControls::memoText(control<QPlainTextEdit>(panels, memo));
    // The paths, selector texts and key of write are left for the caller to set.
    if (algorithm == Algorithm::AESGCM) {
        write.extraField = control<QLineEdit>(panels, "AEGTagEdit2")->text();
    } else if (algorithm == Algorithm::RSA) {
        write.extraField = control<QLineEdit>(panels, "RSAEditKey2")->text();
        write.xtraKey = control<QLineEdit>(panels, "RSAEditKey3")->text();
    }
}

} // namespace HistoryReopen
