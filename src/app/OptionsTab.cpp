/*
 * Builds the options page and ties its controls to the shared WorkingState and the OptionsStore.
 * The constructor runs buildControls, buildLayout and connectHandlers in that order, since the
 * layout, tab order and connections all use widgets the first step creates. The check boxes and
 * the radio button write their flag into the state at once, and a colour pick writes straight into
 * the state's colour field through the ColourCategories member pointers. The folder, user name and
 * pairing password reach the state only through Save, which then hands the whole state to the
 * store. Each handler runs inside ErrorReport::run, which is where the runtime_error thrown for a
 * missing folder goes.
 */
#include "OptionsTab.h"

#include "OptionsStore.h"
#include "StyleApplier.h"
#include "StyleCatalogue.h"
#include "StyleGrid.h"

#include "core/DialogService.h"
#include "core/ErrorReport.h"
#include "core/WorkingState.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QStringListModel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Index of "Folder Color" in ColourCategories, counting from 0 (Image 0 to Database 5, Folder 6);
// it must move if the table's order changes.
constexpr int FolderColourRow = 6;
// Minimum width of the swatch button, so its colour stays visible beside the category list.
constexpr int SwatchWidth = 64;
constexpr int StyleItemHeight = 20;

// 20 high, or what the font needs.
int styleRowHeight(const QWidget* list)
{
    // For example, a font 14 high needs 18 and gets the floor of 20, while a font 20 high gets 24.
    return qMax(StyleItemHeight, list->fontMetrics().height() + 4);
}

// The width the longest style name needs, with the item's own margins.
int widestStyleName(const QListView* list)
{
    // Uses the view's size hint for each row, so the width includes the delegate's margins; an
    // empty model gives 0.
    int widest = 0;
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row)
        widest = qMax(widest, list->sizeHintForIndex(model->index(row, 0)).width());
    return widest;
}
constexpr int PageMaximumWidth = 720;
// Alpha FF with zero red, green and blue; fillColourList resets the picked colour to this.
constexpr quint32 OpaqueBlack = 0xFF000000;

QString chooseFolder(QWidget* parent, const QString& start)
{
    // An empty result means no folder was chosen, and Edit1DblClick then leaves the field as it
    // was.
    FileDialogRequest request;
    request.caption = QCoreApplication::translate("OptionsTab", "Save Files Folder");
    request.folder = start;
    return Dialogs::service().folder(parent, request);
}

std::optional<QColor> chooseColour(QWidget* parent, const QColor& start)
{
    // Empty when no colour was chosen; ColorBox1Click then changes nothing.
    return Dialogs::service().colour(parent, QCoreApplication::translate("OptionsTab", "Select Color"), start);
}

void setTextColour(QWidget* widget, QPalette::ColorRole role, quint32 colour)
{
    // Starts from the widget's own palette, so only the one role changes and the others are kept.
    QPalette palette = widget->palette();
    palette.setColor(role, QColor::fromRgba(colour));
    widget->setPalette(palette);
}

QLabel* captionFor(QWidget* parent, const QString& text, QWidget* buddy)
{
    // The buddy takes focus when the label's mnemonic is used; word wrap lets the long captions
    // break instead of widening the page.
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The entries are only marked for translation here and are translated with tr() where they are
// shown. Each pointer to a member picks the state field for its row, so a row index alone reads or
// writes the right colour. Row 6 must stay the folder colour, and the last row the tile font
// colour, which ColorQuad1Change relies on.
const OptionsTab::ColourCategory OptionsTab::ColourCategories[8] = {
    {QT_TRANSLATE_NOOP("OptionsTab", "Image File Color"), &WorkingState::IMAGEFILE_CLR},
    {QT_TRANSLATE_NOOP("OptionsTab", "Document File Color"), &WorkingState::TEXTFILE_CLR},
    {QT_TRANSLATE_NOOP("OptionsTab", "Video File Color"), &WorkingState::VIDEOFILE_CLR},
    {QT_TRANSLATE_NOOP("OptionsTab", "Music File Color"), &WorkingState::MUSICFILE_CLR},
    {QT_TRANSLATE_NOOP("OptionsTab", "Sound File Color"), &WorkingState::SOUNDFILE_CLR},
    {QT_TRANSLATE_NOOP("OptionsTab", "Database File Color"), &WorkingState::DATABASEFILE_CLR},
    {QT_TRANSLATE_NOOP("OptionsTab", "Folder Color"), &WorkingState::FOLDERTILE_CLR},
    {QT_TRANSLATE_NOOP("OptionsTab", "Tile Font Color"), &WorkingState::FONT_COLOR},
};

OptionsTab::OptionsTab(WorkingState& state, OptionsStore& store, QWidget* parent)
    : QWidget(parent),
      m_state(state),
      m_store(store)
{
    buildControls();
    buildLayout();
    connectHandlers();
}

void OptionsTab::buildControls()
{
    // Each tool button shows text only and uses its caption as its accessible name.
    auto toolButton = [this](const char* name, const QString& caption) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setText(caption);
        button->setAccessibleName(caption);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return button;
    };
    m_save = toolButton("TOpnSavBtn", tr("Save"));
    m_styles = toolButton("TOpnStylBtn", tr("Styles"));
    m_help = toolButton("TOpnHelpBtn", tr("Help"));
    // Their windows arrive with the styles and the help.
    m_styles->setEnabled(false);
    m_help->setEnabled(false);

    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("Edit1"));
    m_folder->setAccessibleName(tr("Save Files Folder"));
    m_folder->setToolTip(tr("Default Folder containing Files sent or ZipFiles created. - Double Click to locate"));
    m_folderCaption = captionFor(this, tr("Save Files Folder:"), m_folder);

    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("Edit2"));
    m_user->setAccessibleName(tr("User Name"));
    m_user->setToolTip(tr("Enter the name you want to show on other computers on the LAN"));
    m_userCaption = captionFor(this, tr("Enter User Name to appear to other Computers and Devices"), m_user);

    m_pairing = new QLineEdit(this);
    m_pairing->setObjectName(QStringLiteral("EditPairPassword"));
    m_pairing->setAccessibleName(tr("Pairing Password"));
    // The characters show only while the field is being edited and are masked otherwise.
    m_pairing->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    m_pairing->setToolTip(tr("Copies on the network pair only when they use the same password. "
                             "Saved with the options; it takes effect at the next start."));
    m_pairingCaption = captionFor(this, tr("Pairing Password:"), m_pairing);

    m_categories = new QListWidget(this);
    m_categories->setObjectName(QStringLiteral("ListBox3"));
    m_categories->setAccessibleName(tr("Colour category"));
    m_categoryCaption = captionFor(this, tr("Select Color for Folder Tile"), m_categories);

    m_colourBox = new QPushButton(this);
    m_colourBox->setObjectName(QStringLiteral("ColorBox1"));
    m_colourBox->setAccessibleName(tr("Color"));
    m_colourBox->setToolTip(tr("Pick the colour of the selected category"));
    m_colourBox->setMinimumWidth(SwatchWidth);
    m_colourBox->setAutoFillBackground(true);
    m_colourCaption = captionFor(this, tr("Color:"), m_colourBox);

    m_sample = new QLineEdit(this);
    m_sample->setObjectName(QStringLiteral("Edit3"));
    m_sample->setAccessibleName(tr("Sample"));
    m_sample->setReadOnly(true);
    m_sampleCaption = captionFor(this, tr("Sample:"), m_sample);

    auto checkBox = [this](const char* name, const QString& caption, const QString& hint) {
        auto* box = new QCheckBox(caption, this);
        box->setObjectName(QLatin1String(name));
        box->setAccessibleName(caption);
        if (!hint.isEmpty())
            box->setToolTip(hint);
        return box;
    };
    m_externalViewer =
        checkBox("CHKVIEWER", tr("Use External Media Viewer"), tr("Use Other Photo , Text , and Media Player by OS"));
    m_encExtension = checkBox("CHKENCEXT", tr("Use enc as Encrypted File Extension"), QString());
    m_startupTips = checkBox("CHKSTRTTIP", tr("Show Start up Tips"), tr("Show Getting Started Tips when app runs"));

    m_allApps = new QRadioButton(tr("Share with Photo Apps"), this);
    m_allApps->setObjectName(QStringLiteral("RDALLAPPS"));
    m_allApps->setAccessibleName(m_allApps->text());
    m_encryptionAppOnly = new QRadioButton(tr("Share with Encryption App Only"), this);
    m_encryptionAppOnly->setObjectName(QStringLiteral("RDENCAPPS"));
    m_encryptionAppOnly->setAccessibleName(m_encryptionAppOnly->text());
    // Starts checked so that one of the pair is always set; radio buttons with the same parent
    // exclude each other, so checking m_allApps clears this one.
    m_encryptionAppOnly->setChecked(true);

    m_builtInStyles = new QListView(this);
    m_builtInStyles->setObjectName(QStringLiteral("ListBox4"));
    m_builtInStyles->setAccessibleName(tr("Built-in styles"));
    // The list owns its model, and the model is filled once with the catalogue's names.
    m_builtInStyles->setModel(new QStringListModel(StyleCatalogue::builtInNames(), m_builtInStyles));
    m_builtInStyles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Three columns, filled row by row.
    m_builtInStyles->setFlow(QListView::LeftToRight);
    m_builtInStyles->setWrapping(true);
    m_builtInStyles->setResizeMode(QListView::Adjust);
    m_builtInStyles->setUniformItemSizes(false);
    m_builtInStyles->setTextElideMode(Qt::ElideNone);
    // Every row is in view (fitBuiltInStyles): a scroll bar that came and
    // went would change the width the columns are cut from, and with it
    // the rows needed, without end.
    m_builtInStyles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_builtInStyles->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list itself reports font and style changes, and its viewport reports width changes;
    // eventFilter refits the grid on either.
    m_builtInStyles->installEventFilter(this);
    m_builtInStyles->viewport()->installEventFilter(this);
    m_builtInCaption = captionFor(this, tr("Built-in styles:"), m_builtInStyles);
}

void OptionsTab::buildLayout()
{
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("OptionsToolBar"));
    for (QToolButton* button : {m_save, m_styles, m_help})
        toolBar->addWidget(button);

    // No parent yet: setWidget below gives the scroll area ownership of the page.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("OptionsPage"));
    auto* column = new QVBoxLayout(page);
    column->addWidget(m_folderCaption);
    column->addWidget(m_folder);
    column->addWidget(m_userCaption);
    column->addWidget(m_user);
    column->addWidget(m_pairingCaption);
    column->addWidget(m_pairing);
    column->addSpacing(6);
    column->addWidget(m_categoryCaption);

    auto* picker = new QVBoxLayout;
    picker->addWidget(m_colourCaption);
    picker->addWidget(m_colourBox);
    picker->addSpacing(6);
    picker->addWidget(m_sampleCaption);
    picker->addWidget(m_sample);
    picker->addStretch(1);
    auto* colours = new QHBoxLayout;
    colours->addWidget(m_categories, 3);
    colours->addLayout(picker, 2);
    const int rows = int(std::size(ColourCategories));
    // Eight rows of line spacing, the frame top and bottom, and 2 pixels per row; for example,
    // with spacing 16 and a frame of 1 this gives 128 + 2 + 16 = 146.
    m_categories->setMinimumHeight(m_categories->fontMetrics().lineSpacing() * rows + 2 * m_categories->frameWidth()
                                   + rows * 2);
    column->addLayout(colours);

    column->addSpacing(6);
    column->addWidget(m_externalViewer);
    column->addWidget(m_encExtension);
    column->addWidget(m_startupTips);

    auto* sharing = new QGroupBox(tr("  Share Files with Quillon Apps "), page);
    sharing->setObjectName(QStringLiteral("GroupBox1"));
    auto* choices = new QVBoxLayout(sharing);
    choices->addWidget(m_allApps);
    choices->addWidget(m_encryptionAppOnly);
    column->addWidget(sharing);
    column->addSpacing(6);
    column->addWidget(m_builtInCaption);
    column->addWidget(m_builtInStyles);
    // Fits the grid once here; from then on, resizes and font or style changes refit it through
    // eventFilter.
    fitBuiltInStyles();
    column->addStretch(1);

    // Small windows scroll instead of squeezing the controls.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("OptionsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tabbing through the controls scrolls the page; the area itself needs
    // no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(page);
    // On a wide screen the fields stay a readable length.
    page->setMaximumWidth(PageMaximumWidth);
    // With its width capped, the page sits at the top left of a wider area instead of floating in
    // the middle.
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(toolBar);
    outer->addWidget(scroll, 1);

    // The toolbar first, then the page in reading order.
    QWidget::setTabOrder(m_save, m_folder);
    QWidget* order[] = {m_folder,      m_user,    m_pairing,           m_categories,
                        m_colourBox,   m_sample,  m_externalViewer,    m_encExtension,
                        m_startupTips, m_allApps, m_encryptionAppOnly, m_builtInStyles};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void OptionsTab::connectHandlers()
{
    // Wraps a handler that takes no arguments so it runs inside ErrorReport::run; a signal's own
    // argument, such as toggled's bool, is dropped, and the handlers read the widget's state
    // instead.
    auto guarded = [](auto handler) { return [handler] { ErrorReport::run(handler); }; };
    connect(m_save, &QToolButton::clicked, this, guarded([this] { TOpnSavBtnClick(); }));
    connect(m_styles, &QToolButton::clicked, this, guarded([this] {
                if (m_stylesHandler)
                    m_stylesHandler();
            }));
    // Both signals, so a mouse click and Enter on a style both apply it.
    for (auto signal : {&QListView::clicked, &QListView::activated})
        connect(m_builtInStyles, signal, this,
                [this](const QModelIndex& index) { ErrorReport::run([&] { builtInStyleClick(index.row()); }); });
    connect(m_encExtension, &QCheckBox::toggled, this, guarded([this] { CHKENCEXTChange(); }));
    connect(m_startupTips, &QCheckBox::toggled, this, guarded([this] { CHKSTRTTIPChange(); }));
    connect(m_externalViewer, &QCheckBox::toggled, this, guarded([this] { CHKVIEWERChange(); }));
    connect(m_allApps, &QRadioButton::toggled, this, guarded([this] { RDALLAPPSChange(); }));
    connect(m_colourBox, &QPushButton::clicked, this, guarded([this] { ColorBox1Click(); }));
    // A click, or Enter for keyboard users.
    for (auto signal : {&QListWidget::itemClicked, &QListWidget::itemActivated})
        connect(m_categories, signal, this, [this](QListWidgetItem* item) {
            ErrorReport::run([&] { ListBox3ItemClick(m_categories->row(item)); });
        });
    // A line edit has no double-click signal, so the event filter catches the event.
    m_folder->installEventFilter(this);
}

bool OptionsTab::eventFilter(QObject* watched, QEvent* event)
{
    // A new font or style changes the row height and the name widths, and a viewport resize
    // changes the width the columns are cut from.
    const bool listChanged =
        watched == m_builtInStyles && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange);
    if (listChanged || (watched == m_builtInStyles->viewport() && event->type() == QEvent::Resize))
        fitBuiltInStyles();
    if (watched == m_folder && event->type() == QEvent::MouseButtonDblClick) {
        ErrorReport::run([this] { Edit1DblClick(); });
        // Consumes the event, so the line edit does not also select a word under the pointer.
        return true;
    }
    // Every other event goes on as usual.
    return QWidget::eventFilter(watched, event);
}

// The styles in up to three columns, each as wide as the longest name needs,
// and every row in view at the look's font and frame: a name is never cut,
// and the columns change only when the list's own width does. Only a real
// change is set: the list lays its items out again on every call.
void OptionsTab::fitBuiltInStyles()
{
    // The viewport width, the widest name, the number of styles and the row height go in; the
    // grid's height and cell size come out.
    const StyleGrid grid = StyleGrid::fit(m_builtInStyles->viewport()->width(), widestStyleName(m_builtInStyles),
                                          m_builtInStyles->model()->rowCount(), styleRowHeight(m_builtInStyles));
    // The fixed height covers the viewport plus the frame at top and bottom.
    const int height = grid.height + 2 * m_builtInStyles->frameWidth();
    // setFixedHeight sets both bounds, so both are checked before setting it again.
    if (m_builtInStyles->minimumHeight() != height || m_builtInStyles->maximumHeight() != height)
        m_builtInStyles->setFixedHeight(height);
    if (m_builtInStyles->gridSize() != grid.cell)
        m_builtInStyles->setGridSize(grid.cell);
}

void OptionsTab::builtInStyleClick(int index)
{
    // When the style cannot be applied, its index is not remembered.
    if (!StyleApplier::applyBuiltIn(index))
        return;
    StyleApplier::remember(m_state, m_store, index);
}

void OptionsTab::setStylesHandler(std::function<void()> handler)
{
    m_stylesHandler = std::move(handler);
    // An empty function disables the button again, and a non-empty one enables it.
    m_styles->setEnabled(bool(m_stylesHandler));
}

void OptionsTab::fillColourList()
{
    // Clearing first keeps the list at exactly eight entries when this runs again.
    m_categories->clear();
    for (const ColourCategory& category : ColourCategories)
        m_categories->addItem(tr(category.entry));
    // Selects the folder row and shows the folder tile colour in the swatch; the sample stays as
    // it was until a row is clicked.
    m_categories->setCurrentRow(FolderColourRow);
    m_pickedColour = OpaqueBlack;
    showColourBox(m_state.FOLDERTILE_CLR);
}

void OptionsTab::showOptions()
{
    // Copies the state into the controls; the pairing field shows the stored password masked.
    m_folder->setText(m_state.SENDFILE_PATH);
    m_user->setText(m_state.LOCAL_USER);
    m_pairing->setText(m_state.PAIRING_PASSWORD);
    m_startupTips->setChecked(m_state.STRTTIPS_FLG);
    m_externalViewer->setChecked(m_state.USEEXTVIEWR_FLG);
    m_encExtension->setChecked(m_state.USEENCEXT_FLG);
    if (m_state.TETHALLAPPS_FLG)
        m_allApps->setChecked(true);
}

void OptionsTab::TOpnSavBtnClick()
{
    const QString folder = m_folder->text().trimmed();
    // A blank or whitespace-only field, or a path that is not an existing folder, throws before
    // anything is changed in the state or the store.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw std::runtime_error(
            tr("Folder does not exist. Double click/Tap Folder Field at top to locate folder.").toStdString());
    SaveOptions();
}

// The user name and the folder take effect here; the other options are
// already in force and are stored as they are in memory.
void OptionsTab::SaveOptions()
{
    // The state is updated before the store writes it, so if the write throws, the new values
    // still stay in memory.
    m_state.LOCAL_USER = m_user->text();
    m_state.SENDFILE_PATH = m_folder->text();
    // Without a password nothing could pair: a blank field brings back the
    // family's default.
    if (m_pairing->text().isEmpty())
        m_pairing->setText(WorkingState().PAIRING_PASSWORD);
    m_state.PAIRING_PASSWORD = m_pairing->text();
    // Already set by the toggle handlers; setting them again here keeps the saved record in step
    // with the boxes.
    m_state.STRTTIPS_FLG = m_startupTips->isChecked();
    m_state.USEEXTVIEWR_FLG = m_externalViewer->isChecked();
    m_store.SaveOptions(m_state);
}

void OptionsTab::CHKENCEXTChange()
{
    // In force at once; it reaches the file only at the next Save.
    m_state.USEENCEXT_FLG = m_encExtension->isChecked();
}

void OptionsTab::CHKSTRTTIPChange()
{
    m_state.STRTTIPS_FLG = m_startupTips->isChecked();
}

void OptionsTab::CHKVIEWERChange()
{
    m_state.USEEXTVIEWR_FLG = m_externalViewer->isChecked();
}

void OptionsTab::RDALLAPPSChange()
{
    // Also runs when the button is unchecked because its partner was chosen, so the flag then
    // becomes false.
    m_state.TETHALLAPPS_FLG = m_allApps->isChecked();
}

// The folder is shown in the form of the default, with a final separator;
// it is stored only by "Save".
void OptionsTab::Edit1DblClick()
{
    // The dialog opens at the folder currently in the field.
    const QString folder = chooseFolder(this, m_folder->text().trimmed());
    if (folder.isEmpty())
        return;
    // For example, "/home/a/send" on Linux keeps its separators and gains FILE_DELIM at the end,
    // unless it already ends with it.
    QString path = QDir::toNativeSeparators(folder);
    if (!path.endsWith(m_state.FILE_DELIM))
        path += m_state.FILE_DELIM;
    m_folder->setText(path);
}

void OptionsTab::ListBox3ItemClick(int row)
{
    // row() returns -1 for an item that is not in the list; any row outside the table is ignored.
    if (row < 0 || row >= int(std::size(ColourCategories)))
        return;
    // Reads the field through the row's member pointer; row 2, for example, reads VIDEOFILE_CLR.
    m_pickedColour = m_state.*ColourCategories[row].colour;
    showSample(row);
    showColourBox(m_pickedColour);
}

void OptionsTab::ColorBox1Click()
{
    // The dialog opens at the colour last picked or read from a row.
    const std::optional<QColor> colour = chooseColour(this, QColor::fromRgba(m_pickedColour));
    if (!colour)
        return;
    showColourBox(colour->rgba());
    SetCategoryColor(colour->rgba());
}

void OptionsTab::SetCategoryColor(quint32 colour)
{
    m_pickedColour = colour;
    // With no row selected, only the picked colour, the folder caption and the font-colour hook
    // are affected, and no state field changes.
    const int row = m_categories->currentRow();
    if (row >= 0 && row < int(std::size(ColourCategories))) {
        m_state.*ColourCategories[row].colour = colour;
        showSample(row);
    }
    // The folder caption takes whatever colour was picked, whichever category is selected.
    setTextColour(m_folderCaption, QPalette::WindowText, colour);
    ColorQuad1Change();
}

void OptionsTab::ColorQuad1Change()
{
    // The last row is "Tile Font Color", so the hook gets FONT_COLOR right after SetCategoryColor
    // has written it; with an empty list, last is -1 and nothing is called.
    const int last = m_categories->count() - 1;
    if (last >= 0 && m_categories->currentRow() == last && m_tileFontColourHandler)
        m_tileFontColourHandler(m_state.FONT_COLOR);
}

void OptionsTab::setTileFontColourHandler(std::function<void(quint32)> handler)
{
    m_tileFontColourHandler = std::move(handler);
}

void OptionsTab::showSample(int row)
{
    // The sample shows the category's own name in the picked colour.
    m_sample->setText(tr(ColourCategories[row].entry));
    setTextColour(m_sample, QPalette::Text, m_pickedColour);
    // The look's style sheet sets every field's colour over the palette.
    m_sample->setStyleSheet(
        QStringLiteral("QLineEdit { color: %1; }").arg(QColor::fromRgba(m_pickedColour).name(QColor::HexArgb)));
}

void OptionsTab::showColourBox(quint32 colour)
{
    const QColor shown = QColor::fromRgba(colour);
    // Shows the value as #AARRGGBB in capitals; for example, opaque red 0xFFFF0000 shows
    // "#FFFF0000".
    m_colourBox->setText(shown.name(QColor::HexArgb).toUpper());
    // The raw ARGB value stays on the button as a dynamic property.
    m_colourBox->setProperty("colour", colour);
    QPalette palette = m_colourBox->palette();
    palette.setColor(QPalette::Button, shown);
    // For example, navy (0,0,128) has a lightness of about 0.25 and gets white text, while pure
    // blue has exactly 0.5 and gets black.
    palette.setColor(QPalette::ButtonText, shown.lightnessF() < 0.5 ? Qt::white : Qt::black);
    m_colourBox->setPalette(palette);
    // The application's style sheet would paint over the palette.
    m_colourBox->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; }")
                                   .arg(shown.name(QColor::HexRgb), palette.color(QPalette::ButtonText).name()));
}
