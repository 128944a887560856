#pragma once

#include "PanelSettings.h"
#include "SymmetricPanel.h"

// The "AES" panel: AES in four modes on texts (and on files, with the file
// actions).
class AesPanel : public SymmetricPanel {
    Q_OBJECT
public:
    AesPanel(WorkbenchContext& context, QWidget* parent = nullptr);

    AesPanelSettings settings() const;
    void SetAESEngine();
    // Also makes the package key of the Zip action.
    void AEGenKeyBtnClick();

private:
    void AEEncBtnClick();
    void AEDecBtnClick();

protected:
    Task::Work fileWork(const FileNaming::Step& step, bool encrypt) override;
};
