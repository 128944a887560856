#pragma once

#include <QString>

class Scrambler;

// The package-key scrambler's tables come from the settings; a pair that
// does not make a permutation would lose package keys, so the built-in pair
// stays in force then.
namespace ScramblerSetup {

// Sets the scrambler up from the two tables (empty: the built-in pair).
// Returns why the tables were refused, empty when they were taken.
QString apply(Scrambler& scrambler, const QString& plain, const QString& substitute);

} // namespace ScramblerSetup
