#pragma once

#include <QString>

// The one-to-one character substitution that hides a package key inside a
// package. Both tables are a setting: a deployment may choose its own pair
// (packages then open only where the same pair is set), and the built-in
// pair is the default. A valid pair lists the same 92 distinct printable
// ASCII characters (all letters and digits among them) in two orders.
class Scrambler {
public:
    static const QString BuiltInPlain;      // ALPHA_ARR
    static const QString BuiltInSubstitute; // ALPHCNV_ARR

    Scrambler();

    // Takes the given pair; an empty pair means the built-in one. A pair that
    // breaks the rules above is refused: the tables stay as they were and
    // the reason is returned (empty when the pair was taken).
    QString SetupScrambler(const QString& plain = {}, const QString& substitute = {});

    // Characters outside the tables are dropped.
    QString ScrambleText(const QString& text) const;
    QString UnscrambleText(const QString& text) const;

    const QString& plainTable() const { return m_plain; }
    const QString& substituteTable() const { return m_substitute; }

    // Empty when the pair is usable, else why not.
    static QString problemWith(const QString& plain, const QString& substitute);

private:
    static QString substitute(const QString& text, const QString& from, const QString& to);

    QString m_plain;
    QString m_substitute;
};
