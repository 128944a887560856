#pragma once

#include "PanelSettings.h"
#include "SymmetricPanel.h"

// The "Salsa" panel: Salsa20 with a 128- or 256-bit key. Its mode selector is
// hidden; its entry is stored and exchanged as the Salsa mode all the same.
class SalsaPanel : public SymmetricPanel {
    Q_OBJECT
public:
    SalsaPanel(WorkbenchContext& context, QWidget* parent = nullptr);

    SalsaPanelSettings settings() const;
    void SetSalsaEngine();

private:
    void SALEncBtnClick();
    void SALDecBtnClick();
    void SALGenKeyBtnClick();

protected:
    Task::Work fileWork(const FileNaming::Step& step, bool encrypt) override;
    FileChecks encryptionChecks() const override { return {true, false}; }
    FileChecks decryptionChecks() const override { return {true, false}; }
};
