/*
 * Builds the SHA-3 panel's selectors, memos and file field, and hashes a text or a file with the
 * settings they hold. Each hash first copies settings() into the window's SHA3Hash1 engine through
 * EngineSetup. A text hash then runs at once on that engine, while a file hash hands a copy of the
 * engine to a WorkAction. m_hashAction marks a running file hash: it blocks a second start, keeps
 * both hash buttons disabled and is cleared by endHashTask when the action finishes, fails or is
 * cancelled.
 */
#include "Sha3Panel.h"

#include "EngineSetup.h"
#include "FileNaming.h"
#include "PanelControls.h"
#include "SelectorEntries.h"
#include "TaskStrip.h"

#include "core/ErrorReport.h"
#include "core/Shortcuts.h"
#include "core/Action.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace PanelControls;

Sha3Panel::Sha3Panel(WorkbenchContext& context, QWidget* parent)
    : QWidget(parent),
      m_context(context)
{
    // Created in reading order, which is the keyboard order.
    m_type = selector(this, "SHACMBTYPE", SelectorEntries::modes(Algorithm::SHA3), tr("Type"));
    m_format = selector(this, "SHACMBFRMT", SelectorEntries::formats(Algorithm::SHA3), tr("Format"));
    m_length = selector(this, "SHACMBLEN", SelectorEntries::keyLengths(Algorithm::SHA3), tr("Key length"));
    m_size = selector(this, "SHACMBSIZE", SelectorEntries::shakeSizes(), tr("Size"));
    m_outputBytes = field(this, "SHAEdit2", tr("Output bytes"));
    m_outputBytes->setText(QStringLiteral("256"));
    // The two captions are kept as members so showSizeControls can hide them together with their
    // controls.
    m_sizeCaption = caption(this, tr("Size"), m_size);
    m_outputBytesCaption = caption(this, tr("Bytes"), m_outputBytes);

    m_text = memo(this, "SHAMemo1", tr("Text to hash"));
    m_hashText = button(this, "SHAHshBtn", tr("Hash"), tr("Hash text"));
    m_textHash = memo(this, "SHAMemo2", tr("Hash of the text"));
    m_file = field(this, "SHAEdit1", tr("File to hash"));
    m_file->setToolTip(tr("Double click to Select File and Location"));
    m_hashFile = button(this, "SHAHshFleBtn", tr("Hash File"), tr("Hash file"));
    m_fileHash = memo(this, "SHAMemo3", tr("Hash of the file"));

    // The hash buttons show the window's text and file encryption shortcuts, the same pairing that
    // shortcutButton returns.
    Shortcuts::showOn(m_hashText, m_hashText->accessibleName(), Shortcut::EncryptText);
    Shortcuts::showOn(m_hashFile, m_hashFile->accessibleName(), Shortcut::EncryptFile);
    buildLayout();
    // The handler runs inside ErrorReport::run so that an exception is reported instead of leaving
    // the Qt slot. The SHAKE controls stay visible until the first change or a call to
    // hideSizeControls.
    connect(m_type, &QComboBox::currentIndexChanged, this,
            [this](int position) { ErrorReport::run([&] { SHACMBTYPEChange(position); }); });
    onClick(m_hashText, m_context.status, [this] { SHAHshBtnClick(); });
    onClick(m_hashFile, m_context.status, [this] { SHAHshFleBtnClick(); });
    m_file->installEventFilter(this);
}

QPushButton* Sha3Panel::shortcutButton(Shortcut which) const
{
    if (which == Shortcut::EncryptText)
        return m_hashText;
    if (which == Shortcut::EncryptFile)
        return m_hashFile;
    return nullptr;
}

Sha3PanelSettings Sha3Panel::settings() const
{
    // Positions, not entry texts, are handed on; an empty selector gives -1.
    return {m_type->currentIndex(), m_format->currentIndex(), m_length->currentIndex(), m_size->currentIndex(),
            m_outputBytes->text()};
}

void Sha3Panel::SetSHA3Engine()
{
    EngineSetup::SetSHA3Engine(settings(), m_context.engines.SHA3Hash1);
}

void Sha3Panel::SHAHshBtnClick()
{
    SetSHA3Engine();
    // The text hash runs on the window's thread and blocks it for as long as the hash takes.
    const std::u16string digest = m_context.engines.SHA3Hash1.Hash(memoText(m_text).toStdU16String());
    setMemoText(m_textHash, QString::fromStdU16String(digest));
}

// The settings are read and checked here, on the window's thread; the hash
// runs on a copy of the window's engine, so the window's own engine is never
// used off its thread and a changed setting does not reach a running hash.
void Sha3Panel::SHAHshFleBtnClick()
{
    // A second press while the file hash runs is ignored without a message.
    if (m_hashAction)
        return;
    FileActionHost* host = m_context.files;
    if (host && host->strip && host->strip->busy()) {
        m_context.setStatus(tr("Another operation is running: wait until it ends or cancel it."));
        return;
    }
    // The settings are applied before the path is checked, so a settings error is raised first,
    // and both come before any action exists.
    SetSHA3Engine();
    const QString path = m_file->text();
    if (!FileNaming::fileExists(path))
        throw FileNaming::Refused(FileNaming::missingFileMessage(path));

    // The shared copy lives as long as the work closure holds it, whatever is later done to the
    // window's engine.
    auto engine = std::make_shared<cryvault::TSHA3Hash>(m_context.engines.SHA3Hash1);
    auto* action = new WorkAction(
        QFileInfo(path).fileName(),
        [engine, path](TaskControl& control) {
            // attach ties the engine's progress and cancel flag to the task, labelled with the
            // path.
            control.attach(*engine, path);
            return QVariant(QString::fromStdU16String(engine->HashFile(FileNaming::toPath(path))));
        },
        this);
    // The file size is the action's byte total, so progress is the share of the file already
    // hashed.
    action->setBytesTotal(QFileInfo(path).size());
    m_hashAction = action;
    // Both buttons stay disabled until endHashTask, because m_hashAction can hold only one task.
    m_hashText->setEnabled(false);
    m_hashFile->setEnabled(false);
    if (host && host->strip)
        host->strip->follow(action, 1, 1);

    connect(action, &Action::finished, this, [this](const QVariant& digest) {
        setMemoText(m_fileHash, digest.toString());
        endHashTask(QString());
    });
    connect(action, &Action::failed, this, [this](const QString& message) { endHashTask(message); });
    connect(action, &Action::cancelled, this, [this] { endHashTask(tr("Cancelled.")); });
    action->start();
}

void Sha3Panel::endHashTask(const QString& message)
{
    // The strip is shared by every panel: it is left alone when it already
    // follows another panel's task.
    FileActionHost* host = m_context.files;
    if (host && host->strip && host->strip->follows(m_hashAction))
        host->strip->finish(message);
    // Clearing the pointer makes hashTaskRunning false and allows the next file hash.
    m_hashAction = nullptr;
    m_hashText->setEnabled(true);
    m_hashFile->setEnabled(true);
    if (!message.isEmpty())
        m_context.setStatus(message);
}

bool Sha3Panel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_file && event->type() == QEvent::MouseButtonDblClick) {
        ErrorReport::run([this] { SHAEdit1DblClick(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The file selection of the file fields; after a cancel the field gets the
// name the selection chose last time.
void Sha3Panel::SHAEdit1DblClick()
{
    FileActionHost* host = m_context.files;
    // Without a host or a file chooser the double click does nothing.
    if (!host || !host->chooseFiles)
        return;
    m_file->setText(host->chooseForField());
}

void Sha3Panel::hideSizeControls()
{
    showSizeControls(false);
}

void Sha3Panel::SHACMBTYPEChange(int position)
{
    // Position 0 is the first type entry, "Classical", which hides the SHAKE controls; any other
    // position, -1 included, shows them.
    showSizeControls(position != 0);
}

void Sha3Panel::showSizeControls(bool shown)
{
    for (QWidget* control : {static_cast<QWidget*>(m_size), static_cast<QWidget*>(m_sizeCaption),
                             static_cast<QWidget*>(m_outputBytes), static_cast<QWidget*>(m_outputBytesCaption)})
        control->setVisible(shown);
}

void Sha3Panel::buildLayout()
{
    auto* settingsRow = new QGridLayout;
    settingsRow->setVerticalSpacing(1);
    // The first three captions are made here and not kept, since they are never hidden.
    const std::pair<QString, QWidget*> columns[] = {
        {tr("Type"), m_type}, {tr("Format"), m_format}, {tr("Key Length"), m_length}};
    int column = 0;
    for (const auto& [text, control] : columns) {
        settingsRow->addWidget(caption(this, text, control), 0, column);
        settingsRow->addWidget(control, 1, column++);
    }
    // After the loop, column is 3: the size goes in column 3 and, after the increment, the byte
    // count in column 4.
    settingsRow->addWidget(m_sizeCaption, 0, column);
    settingsRow->addWidget(m_size, 1, column++);
    settingsRow->addWidget(m_outputBytesCaption, 0, column);
    m_outputBytes->setMaximumWidth(m_outputBytes->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    settingsRow->addWidget(m_outputBytes, 1, column);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(4);
    // Stretches on both sides keep the selectors centred at their own width,
    // also once the SHAKE controls are shown on a wide window.
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addLayout(settingsRow);
    centred->addStretch(1);
    grid->addLayout(centred, 0, 0, 1, 3);
    grid->addWidget(m_text, 1, 0);
    grid->addWidget(m_hashText, 1, 1, Qt::AlignVCenter);
    grid->addWidget(m_textHash, 1, 2);
    // The text row gets twice the extra height of the file hash row, row 3.
    grid->setRowStretch(1, 2);
    grid->addWidget(m_file, 2, 0, 1, 2);
    grid->addWidget(m_hashFile, 2, 2, Qt::AlignLeft);
    grid->addWidget(m_fileHash, 3, 0, 1, 3);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
}
