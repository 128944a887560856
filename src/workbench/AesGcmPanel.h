#pragma once

#include "PanelSettings.h"
#include "SymmetricPanel.h"

// The "AES GCM" panel: authenticated AES; the encrypted text is shown in two
// memos, the tag memo and the text memo. Its mode selector is stored with
// the settings but does not affect the engine.
class AesGcmPanel : public SymmetricPanel {
    Q_OBJECT
public:
    AesGcmPanel(WorkbenchContext& context, QWidget* parent = nullptr);

    AesPanelSettings settings() const;
    void SetAESGCMEngine();

private:
    void AEGEncBtnClick();
    void AEGDecBtnClick();
    void AEGGenKeyBtnClick();
    void clearOwnFileFlags();

protected:
    Task::Work fileWork(const FileNaming::Step& step, bool encrypt) override;
};
