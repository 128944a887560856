#pragma once

// The secondary windows are plain widgets with their own caption; without
// help assistive technology shows them as anonymous panes. Installed once,
// this makes each of them a window named by its caption.
namespace WindowAccessibility {

void install();

} // namespace WindowAccessibility
