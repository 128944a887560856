#pragma once

#include "EngineSet.h"
#include "FileActionHost.h"
#include "PanelStatus.h"

#include "core/WorkingState.h"

#include <QString>

// What the panels share with the main window: its engines, its working state
// and its status line.
struct WorkbenchContext {
    EngineSet& engines;
    WorkingState& state;
    PanelStatus& status;
    // Set by the Encrypt tab; the file buttons do nothing outside one.
    FileActionHost* files = nullptr;

    void setStatus(const QString& message) { status.report(message); }
};
