#include "Sha3Panel.h"

#include "EngineSetup.h"
#include "PanelControls.h"
#include "SelectorEntries.h"

#include "core/ErrorReport.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace PanelControls;

Sha3Panel::Sha3Panel(WorkbenchContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
    // Created in reading order, which is the keyboard order.
    m_type = selector(this, "SHACMBTYPE", SelectorEntries::modes(Algorithm::SHA3), tr("Type"));
    m_format = selector(this, "SHACMBFRMT", SelectorEntries::formats(Algorithm::SHA3), tr("Format"));
    m_length = selector(this, "SHACMBLEN", SelectorEntries::keyLengths(Algorithm::SHA3), tr("Key length"));
    m_size = selector(this, "SHACMBSIZE", SelectorEntries::shakeSizes(), tr("Size"));
    m_outputBytes = field(this, "SHAEdit2", tr("Output bytes"));
    m_outputBytes->setText(QStringLiteral("256"));
    m_sizeCaption = caption(this, tr("Size"), m_size);
    m_outputBytesCaption = caption(this, tr("Bytes"), m_outputBytes);

    m_text = memo(this, "SHAMemo1", tr("Text to hash"));
    m_hashText = button(this, "SHAHshBtn", tr("Hash"), tr("Hash text"));
    m_textHash = memo(this, "SHAMemo2", tr("Hash of the text"));
    m_file = field(this, "SHAEdit1", tr("File to hash"));
    m_file->setToolTip(tr("Double click to Select File and Location"));
    m_hashFile = button(this, "SHAHshFleBtn", tr("Hash File"), tr("Hash file"));
    m_fileHash = memo(this, "SHAMemo3", tr("Hash of the file"));
    for (QPushButton* action : {m_hashText, m_hashFile})
        markNotYetAvailable(action);

    buildLayout();
    connect(m_type, &QComboBox::currentIndexChanged, this,
            [this](int position) { ErrorReport::run([&] { SHACMBTYPEChange(position); }); });
}

Sha3PanelSettings Sha3Panel::settings() const
{
    return {m_type->currentIndex(), m_format->currentIndex(), m_length->currentIndex(), m_size->currentIndex(),
            m_outputBytes->text()};
}

void Sha3Panel::SetSHA3Engine()
{
    EngineSetup::SetSHA3Engine(settings(), m_context.engines.SHA3Hash1);
}

void Sha3Panel::hideSizeControls()
{
    showSizeControls(false);
}

void Sha3Panel::SHACMBTYPEChange(int position)
{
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
    const std::pair<QString, QWidget*> columns[] = {
        {tr("Type"), m_type}, {tr("Format"), m_format}, {tr("Key Length"), m_length}};
    int column = 0;
    for (const auto& [text, control] : columns) {
        settingsRow->addWidget(caption(this, text, control), 0, column);
        settingsRow->addWidget(control, 1, column++);
    }
    settingsRow->addWidget(m_sizeCaption, 0, column);
    settingsRow->addWidget(m_size, 1, column++);
    settingsRow->addWidget(m_outputBytesCaption, 0, column);
    m_outputBytes->setMaximumWidth(m_outputBytes->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    settingsRow->addWidget(m_outputBytes, 1, column);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(4);
    grid->addLayout(settingsRow, 0, 0, 1, 3, Qt::AlignHCenter);
    grid->addWidget(m_text, 1, 0);
    grid->addWidget(m_hashText, 1, 1, Qt::AlignVCenter);
    grid->addWidget(m_textHash, 1, 2);
    grid->setRowStretch(1, 2);
    grid->addWidget(m_file, 2, 0, 1, 2);
    grid->addWidget(m_hashFile, 2, 2, Qt::AlignLeft);
    grid->addWidget(m_fileHash, 3, 0, 1, 2);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
}
