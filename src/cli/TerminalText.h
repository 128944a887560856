#pragma once

#include <QString>

namespace cli {

// Text from elsewhere (a peer on the network, a cloud service) as it may
// reach the terminal: control and format characters, and the line and
// paragraph separators, become \uXXXX, so that none acts on the terminal and
// a newline never starts a line of its own.
QString escapeControls(const QString& text);

} // namespace cli
