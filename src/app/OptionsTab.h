#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

struct WorkingState;
class OptionsStore;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

// The Options tab: the save-files folder, the user name, the tile colours by
// category, the viewer, file-extension and start-up tip choices and the
// sharing choice. The choices act on the working state at once; "Save"
// stores all options. One colour button stands for the picker, the square
// and the colour box, which always show the same colour.
class OptionsTab : public QWidget {
    Q_OBJECT
public:
    OptionsTab(WorkingState& state, OptionsStore& store, QWidget* parent = nullptr);

    // The colour categories in ListBox3's order, with the colour each edits.
    struct ColourCategory {
        const char* entry;
        quint32 WorkingState::*colour;
    };
    static const ColourCategory ColourCategories[8];

    // At the window's first show: the categories with "Folder Color"
    // selected, the picked colour black and the colour box on the folder colour.
    void fillColourList();
    quint32 pickedColour() const { return m_pickedColour; }
    // The options in force, shown in the controls.
    void showOptions();

    void TOpnSavBtnClick();
    void SaveOptions();
    void CHKENCEXTChange();
    void CHKSTRTTIPChange();
    void CHKVIEWERChange();
    void RDALLAPPSChange();
    void Edit1DblClick();
    void ListBox3ItemClick(int row);
    void SetCategoryColor(quint32 colour);
    void ColorQuad1Change();
    // Clicking entry index of the built-in styles: that look at once, and
    // the index remembered.
    void builtInStyleClick(int index);

    // The "Styles" button shows the Select Style window through this.
    void setStylesHandler(std::function<void()> handler);

    // The folder tree's node captions take the tile font colour; the Select
    // tab hands in how.
    void setTileFontColourHandler(std::function<void(quint32)> handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildLayout();
    void connectHandlers();
    void showSample(int row);
    void fitBuiltInStyles();
    void showColourBox(quint32 colour);
    void ColorBox1Click();

    WorkingState& m_state;
    // The colour of the category in hand: the colour box and the sample show
    // it, and the chooser opens on it (PICKCOLOR).
    quint32 m_pickedColour = 0xFF000000;
    OptionsStore& m_store;
    std::function<void(quint32)> m_tileFontColourHandler;
    std::function<void()> m_stylesHandler;

    QToolButton* m_save = nullptr;
    QToolButton* m_styles = nullptr;
    QToolButton* m_help = nullptr;
    QLabel* m_folderCaption = nullptr;
    QLineEdit* m_folder = nullptr;
    QLabel* m_userCaption = nullptr;
    QLineEdit* m_user = nullptr;
    QLabel* m_pairingCaption = nullptr;
    QLineEdit* m_pairing = nullptr;
    QLabel* m_categoryCaption = nullptr;
    QListWidget* m_categories = nullptr;
    QLabel* m_colourCaption = nullptr;
    QPushButton* m_colourBox = nullptr;
    QLabel* m_sampleCaption = nullptr;
    QLineEdit* m_sample = nullptr;
    QCheckBox* m_externalViewer = nullptr;
    QCheckBox* m_encExtension = nullptr;
    QCheckBox* m_startupTips = nullptr;
    QRadioButton* m_allApps = nullptr;
    QRadioButton* m_encryptionAppOnly = nullptr;
    QLabel* m_builtInCaption = nullptr;
    QListView* m_builtInStyles = nullptr;
};
