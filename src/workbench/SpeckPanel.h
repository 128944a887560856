#pragma once

#include "PanelSettings.h"
#include "SymmetricPanel.h"

// The "SPECK" panel: SPECK in ECB, CBC or OFB with ten block and key sizes.
// It has no key check: the engine keeps its previous key when the field is
// empty, or refuses when it never had one.
class SpeckPanel : public SymmetricPanel {
    Q_OBJECT
public:
    SpeckPanel(WorkbenchContext& context, QWidget* parent = nullptr);

    SpeckPanelSettings settings() const;
    void SetSPECKEngine();

private:
    void SPKEncBtnClick();
    void SPKDecBtnClick();
    void SPKGenKeyBtnClick();

protected:
    Task::Work fileWork(const FileNaming::Step& step, bool encrypt) override;
    FileChecks decryptionChecks() const override { return {false, false}; }
    FileRecordSettings recordSettings() const override;
};
