/*
 * Lists the style file names and puts the clicked one in force for the whole application, storing
 * its index. The model is filled once from styleFileNames, so a row number is the same index that
 * applyStyleFile and STYLE_INDEX use. Each show places the window beside the main window and
 * selects the remembered row.
 */
#include "SelectStyleWindow.h"

#include "OptionsStore.h"
#include "StyleApplier.h"
#include "StyleCatalogue.h"

#include "core/ErrorReport.h"
#include "core/WorkingState.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

SelectStyleWindow::SelectStyleWindow(WorkingState& state, OptionsStore& store, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window),
      m_state(state),
      m_store(store),
      m_mainWindow(mainWindow),
      m_model(new QStringListModel(StyleCatalogue::styleFileNames(), this)),
      m_list(new QListView(this)),
      m_close(new QPushButton(tr("Close"), this))
{
    setObjectName(QStringLiteral("SelectStyleWindow"));
    setWindowTitle(tr("Select Style"));

    m_list->setObjectName(QStringLiteral("ListBox1"));
    m_list->setAccessibleName(tr("Styles"));
    m_list->setModel(m_model);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_close->setObjectName(QStringLiteral("CloseBtn"));
    m_close->setAccessibleName(tr("Close"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_list, 1);
    column->addLayout(buttons);

    // A click, or Enter for keyboard users.
    for (auto signal : {&QListView::clicked, &QListView::activated})
        connect(m_list, signal, this,
                [this](const QModelIndex& index) { ErrorReport::run([&] { chooseStyle(index.row()); }); });
    // Close only hides the window, so it is still there for the next show.
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
}

void SelectStyleWindow::chooseStyle(int index)
{
    // The index is stored even when the file cannot be loaded.
    StyleApplier::applyStyleFile(index, m_state.STYLE_PATH);
    StyleApplier::remember(m_state, m_store, index);
}

void SelectStyleWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_mainWindow) {
        const QRect main = m_mainWindow->frameGeometry();
        // It is placed against the right edge of the main window's frame with the tops aligned;
        // the height is fixed and the width is kept.
        move(main.left() + main.width(), main.top());
        resize(width(), ShownHeight);
    }
    m_list->setCurrentIndex(m_model->index(m_state.STYLE_INDEX, 0));
}
