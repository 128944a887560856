#pragma once

#include <QString>

namespace cryvault {
class ECryptoPack;
}

// The window's words for the cipher library's errors. The library speaks
// English to the command line; a window shows the user's language and says
// what to do, so its codes are turned into texts here, at the window's edge.
namespace CryptoMessages {

// The text a person reads for this error, translated.
QString userText(const cryvault::ECryptoPack& error);

// The library's own text, for a tool tip or a log.
QString technicalText(const cryvault::ECryptoPack& error);

} // namespace CryptoMessages
