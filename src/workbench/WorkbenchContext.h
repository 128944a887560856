#pragma once

#include "EngineSet.h"
#include "PanelStatus.h"

#include "core/WorkingState.h"

#include <QString>

// What the panels share with the main window: its engines, its working state
// (the file-field flags, FRZIPBTN_FLG) and its status line.
struct WorkbenchContext {
    EngineSet& engines;
    WorkingState& state;
    PanelStatus& status;

    void setStatus(const QString& message) { status.report(message); }
};
