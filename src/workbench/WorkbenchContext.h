#pragma once

#include "EngineSet.h"

#include "core/WorkingState.h"

#include <QString>

#include <functional>

// What the panels share with the main window: its engines, its working state
// (the file-field flags, FRZIPBTN_FLG) and its status line.
struct WorkbenchContext {
    EngineSet& engines;
    WorkingState& state;
    std::function<void(const QString&)> setStatus;
};
