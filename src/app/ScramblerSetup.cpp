/*
 * Hands the settings tables to the scrambler and, when they are refused, puts the built-in pair
 * back.
 */
#include "ScramblerSetup.h"

#include "zip/Scrambler.h"

QString ScramblerSetup::apply(Scrambler& scrambler, const QString& plain, const QString& substitute)
{
    const QString problem = scrambler.SetupScrambler(plain, substitute);
    if (!problem.isEmpty())
        scrambler.SetupScrambler();
    return problem;
}
