#pragma once

#include "HistoryRecord.h"

#include "workbench/Algorithm.h"

#include <functional>

class QWidget;

// The bridge between history records and the Encrypt tab's panels, by the
// panels' control names: filling a panel from a record, and taking a panel's
// state into a record.
namespace HistoryReopen {

// Fills the panel named by the record's EncrpType and makes its sub-tab
// active; returns false (and fills nothing) when it names no panel that
// records are made from.
bool fillPanel(const HistoryRecord& record, QWidget* panels, const std::function<void(Algorithm)>& showAlgorithm);

// What the panel of `algorithm` holds for the record: its encrypted text
// memo, and for AES GCM the tag-file field, for RSA the private key and the
// public exponent.
void takePanelState(Algorithm algorithm, QWidget* panels, HistoryWrite& write);

} // namespace HistoryReopen
