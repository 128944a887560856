/*
 * Builds one tab page per entry of AllAlgorithms, in that order, and enables the batch check box
 * only while the current algorithm supports batch encryption. showAlgorithm and page use the enum
 * value as the tab index, so they rely on AllAlgorithms listing the algorithms in enum order.
 */
#include "EncryptTab.h"

#include "ErrorReport.h"

#include <QCheckBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Spaces are removed from the name; for example, AES gives TabAES.
QString pageObjectName(Algorithm algorithm)
{
    return QStringLiteral("Tab") + algorithmName(algorithm).remove(QLatin1Char(' '));
}
} // namespace

EncryptTab::EncryptTab(QWidget* parent)
    : QWidget(parent)
    , m_tabs(new QTabWidget(this))
    , m_encryptAll(new QCheckBox(tr("Encrypt all Files in above List"), this))
{
    m_tabs->setObjectName(QStringLiteral("TabControl2"));
    for (Algorithm algorithm : AllAlgorithms) {
        auto* page = new QWidget(m_tabs);
        page->setObjectName(pageObjectName(algorithm));
        m_tabs->addTab(page, algorithmName(algorithm));
    }
    m_encryptAll->setObjectName(QStringLiteral("CHKENALL"));
    m_encryptAll->setToolTip(tr("Encrypt all Files in the top List"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(m_encryptAll);

    connect(m_tabs, &QTabWidget::currentChanged, this,
            [this](int index) { ErrorReport::run([&] { TabControl2Change(index); }); });
    // The connection is made after the tabs were added, so the check box's first state comes from
    // this direct call.
    TabControl2Change(m_tabs->currentIndex());
}

Algorithm EncryptTab::currentAlgorithm() const
{
    return AllAlgorithms.at(static_cast<std::size_t>(m_tabs->currentIndex()));
}

void EncryptTab::showAlgorithm(Algorithm algorithm)
{
    m_tabs->setCurrentIndex(static_cast<int>(algorithm));
}

QWidget* EncryptTab::page(Algorithm algorithm) const
{
    return m_tabs->widget(static_cast<int>(algorithm));
}

void EncryptTab::TabControl2Change(int index)
{
    // currentIndex is -1 only when there are no tabs, and this guard keeps currentAlgorithm from
    // indexing with -1.
    if (index < 0)
        return;
    m_encryptAll->setEnabled(supportsBatchEncryption(currentAlgorithm()));
}
