/*
 * Builds the controls shared by the symmetric panels and the helpers their actions call. The
 * constructor creates the settings row, the key row, the memos, the buttons and the file fields
 * from the given object names, and adds the tag memo and tag field only when the names supply
 * them. It then lays them out, wires the file controls and marks the shortcut buttons. Subclasses
 * wire the text buttons and call keyChecked, redrawAfterDecryption and clearAesFileFlags from
 * their handlers.
 */
#include "SymmetricPanel.h"

#include "PanelControls.h"
#include "SelectorEntries.h"
#include "TextActionRules.h"

#include "core/Shortcuts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {
// How long a decrypted memo stays hidden before it is shown again, in milliseconds.
constexpr int RedrawPauseMs = 30;
constexpr int MemoColumnStretch = 1;
} // namespace

using namespace PanelControls;

SymmetricPanel::SymmetricPanel(Algorithm algorithm, const SymmetricPanelNames& names, WorkbenchContext& context,
                               QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_algorithm(algorithm)
{
    // Created in reading order, which is the keyboard order.
    QWidget* settings = buildSettingsRow(algorithm, names);
    QLayout* keyRow = buildKeyRow(names);

    m_plain = memo(this, names.plainMemo, tr("Plain text"));
    m_encrypt = button(this, names.encrypt, tr("Encrypt"), tr("Encrypt"));
    m_encrypted = memo(this, names.encryptedMemo, tr("Encrypted text"));
    m_decrypt = button(this, names.decrypt, tr("Decrypt"), tr("Decrypt"));
    if (names.tagMemo)
        m_tag = memo(this, names.tagMemo, tr("Tag"));

    m_plainFile = field(this, names.plainFile, tr("Plain file"));
    m_encryptFile = button(this, names.encryptFile, tr("Encrypt"), tr("Encrypt file"));
    m_encryptedFile = field(this, names.encryptedFile, tr("Encrypted file"));
    m_decryptFile = button(this, names.decryptFile, tr("Decrypt"), tr("Decrypt file"));
    if (names.tagFile)
        m_tagFile = field(this, names.tagFile, tr("Tag file"));
    buildLayout(settings, keyRow);
    // Wiring installs event filters on the file fields, so it has to follow their creation.
    wireFileControls();
    for (const Shortcut which :
         {Shortcut::EncryptText, Shortcut::DecryptText, Shortcut::EncryptFile, Shortcut::DecryptFile}) {
        // Each of the four shortcuts has a button here, so control is never null in this loop.
        QPushButton* control = shortcutButton(which);
        Shortcuts::showOn(control, control->accessibleName(), which);
    }
}

QPushButton* SymmetricPanel::shortcutButton(Shortcut which) const
{
    switch (which) {
    case Shortcut::EncryptText: return m_encrypt;
    case Shortcut::DecryptText: return m_decrypt;
    case Shortcut::EncryptFile: return m_encryptFile;
    case Shortcut::DecryptFile: return m_decryptFile;
    default: return nullptr;
    }
}

QWidget* SymmetricPanel::buildSettingsRow(Algorithm algorithm, const SymmetricPanelNames& names)
{
    // The selectors sit in one child widget so the outer grid can centre them as a block.
    auto* settings = new QWidget(this);
    m_mode = selector(settings, names.mode, SelectorEntries::modes(algorithm), tr("Mode"));
    m_format = selector(settings, names.format, SelectorEntries::formats(algorithm), tr("Format"));
    m_keyLength = selector(settings, names.keyLength, SelectorEntries::keyLengths(algorithm), tr("Key length"));
    m_modeCaption = caption(settings, tr("Mode"), m_mode);

    auto* grid = new QGridLayout(settings);
    // The row has no margins of its own; the outer grid's margins apply.
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(1);
    grid->addWidget(m_modeCaption, 0, 0);
    grid->addWidget(m_mode, 1, 0);
    grid->addWidget(caption(settings, tr("Format"), m_format), 0, 1);
    grid->addWidget(m_format, 1, 1);
    grid->addWidget(caption(settings, tr("Key Length"), m_keyLength), 0, 2);
    grid->addWidget(m_keyLength, 1, 2);
    return settings;
}

QLayout* SymmetricPanel::buildKeyRow(const SymmetricPanelNames& names)
{
    m_key = field(this, names.key, tr("Key"));
    m_generate = button(this, names.generate, tr("Generate"), tr("Generate"));
    auto* row = new QHBoxLayout;
    row->addWidget(caption(this, tr("Key"), m_key));
    row->addWidget(m_key, 1);
    row->addWidget(m_generate);
    return row;
}

void SymmetricPanel::buildLayout(QWidget* settings, QLayout* keyRow)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    int row = 0;
    grid->addWidget(settings, row++, 0, 1, 4, Qt::AlignHCenter);
    grid->addLayout(keyRow, row++, 0, 1, 4);

    grid->addWidget(m_plain, row, 0);
    grid->addWidget(m_encrypt, row, 1, Qt::AlignVCenter);
    grid->addWidget(m_encrypted, row, 2);
    grid->addWidget(m_decrypt, row, 3, Qt::AlignVCenter);
    grid->setRowStretch(row++, 3);
    if (m_tag) {
        // The tag memo is held to three lines and spans the first three columns, leaving the
        // decrypt button column free.
        m_tag->setMaximumHeight(m_tag->fontMetrics().lineSpacing() * 3);
        grid->addWidget(m_tag, row++, 0, 1, 3);
    }

    grid->addWidget(m_plainFile, row, 0);
    grid->addWidget(m_encryptFile, row, 1);
    grid->addWidget(m_encryptedFile, row, 2);
    grid->addWidget(m_decryptFile, row++, 3);
    if (m_tagFile)
        grid->addWidget(m_tagFile, row++, 0, 1, 3);

    // Only the two memo columns share extra width; the button columns keep their own.
    grid->setColumnStretch(0, MemoColumnStretch);
    grid->setColumnStretch(2, MemoColumnStretch);
}

bool SymmetricPanel::keyChecked()
{
    if (TextActionRules::keyEntered(m_key->text()))
        return true;
    m_context.setStatus(tr("You must Enter or Generate a Key."));
    m_key->setFocus();
    return false;
}

void SymmetricPanel::redrawAfterDecryption(QPlainTextEdit* memo)
{
    QSizePolicy policy = memo->sizePolicy();
    // Keeping the size while hidden stops the layout from handing the memo's space to its
    // neighbours during the pause.
    policy.setRetainSizeWhenHidden(true);
    memo->setSizePolicy(policy);
    memo->hide();
    // With the memo as the context object, the delayed show is dropped if the memo is destroyed
    // first.
    QTimer::singleShot(RedrawPauseMs, memo, &QWidget::show);
}

void SymmetricPanel::clearAesFileFlags()
{
    // m_memoEnterClears is this panel unless shareMemoEnterWith pointed it at the AES panel; both
    // flags become false.
    m_memoEnterClears->m_fileFieldFlags = {};
}
