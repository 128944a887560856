/*
 * Maps text character by character between two 92-character tables, one plain and one substitute,
 * and checks whether a proposed pair is usable. The pair in use starts as the built-in one and
 * changes only through SetupScrambler, which takes a new pair only when problemWith finds nothing
 * wrong. Scrambling looks each character up in the plain table and takes the substitute at the
 * same position; unscrambling does the reverse.
 */
#include "Scrambler.h"

#include <QCoreApplication>
#include <QSet>

namespace {
constexpr qsizetype TableSize = 92;
} // namespace

const QString Scrambler::BuiltInPlain =
    QStringLiteral("@X3wWcm[pyT}z+#L4r05Y`{x2dR|nehb$vFU)f=:6Klj&!SZD*gq^(-,MuA9;.VJ1<QIiE%?>NHBGO]oasCP_7/8'~tk");
const QString Scrambler::BuiltInSubstitute =
    QStringLiteral("pF%ECO7zg!)qU?i'lI#(`yhY[Q_;0t&f}>=nDjBV+*x@]9aH:4Tu,scvb8m26Go~RW/-e1PwA$|.35NJ<MrZXS{kKL^d");

Scrambler::Scrambler()
    : m_plain(BuiltInPlain),
      m_substitute(BuiltInSubstitute)
{
}

QString Scrambler::problemWith(const QString& plain, const QString& substitute)
{
    // The checks run in order and the first failure is returned. They are: both sizes, printable
    // ASCII 0x21 to 0x7E in the plain table, no repeats, every letter and digit present, and the
    // same set in both tables.
    if (plain.size() != TableSize || substitute.size() != TableSize)
        return QCoreApplication::translate("Scrambler", "Each scrambler table must hold 92 characters.");
    QSet<QChar> plainSet;
    for (QChar c : plain) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
            return QCoreApplication::translate("Scrambler",
                                               "The scrambler tables may hold printable ASCII characters only.");
        plainSet.insert(c);
    }
    // The set holds fewer than 92 characters only when one repeats.
    if (plainSet.size() != TableSize)
        return QStringLiteral("A scrambler table lists a character twice.");
    // Walks '0' to 'z' and tests only the letters and digits in that range, so all 10 digits and
    // all 52 ASCII letters must appear.
    for (char16_t c = u'0'; c <= u'z'; ++c) {
        const QChar ch(c);
        if ((ch.isLetter() || ch.isDigit()) && !plainSet.contains(ch))
            return QCoreApplication::translate("Scrambler", "The scrambler tables must hold every letter and digit.");
    }
    QSet<QChar> substituteSet(substitute.begin(), substitute.end());
    if (substituteSet != plainSet)
        return QCoreApplication::translate("Scrambler", "Both scrambler tables must hold the same characters.");
    return {};
}

QString Scrambler::SetupScrambler(const QString& plain, const QString& substitute)
{
    if (plain.isEmpty() && substitute.isEmpty()) {
        m_plain = BuiltInPlain;
        m_substitute = BuiltInSubstitute;
        return {};
    }
    const QString problem = problemWith(plain, substitute);
    if (problem.isEmpty()) {
        m_plain = plain;
        m_substitute = substitute;
    }
    return problem;
}

// A character not found in from is dropped. Because both tables hold the same distinct set,
// unscrambling a scrambled text gives back every character that was kept.
QString Scrambler::substitute(const QString& text, const QString& from, const QString& to)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        const qsizetype at = from.indexOf(c);
        if (at >= 0)
            result += to[at];
    }
    return result;
}

QString Scrambler::ScrambleText(const QString& text) const
{
    return substitute(text, m_plain, m_substitute);
}

QString Scrambler::UnscrambleText(const QString& text) const
{
    return substitute(text, m_substitute, m_plain);
}
