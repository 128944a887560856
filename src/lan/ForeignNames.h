#pragma once

#include <QChar>
#include <QString>

// Rules for names and texts that come from another machine (a peer, a
// package, a cloud listing) before they reach a folder or a terminal. They
// live here once: LAN saving, the command line's escaping and zip unpacking
// all use them.
namespace lan {

// A character that acts on a terminal or changes how the text around it
// reads: controls (C0, DEL, C1), format characters (among them the bidi
// embeddings, overrides and isolates U+202A to U+202E and U+2066 to U+2069,
// and the zero-width ones) and the line and paragraph separators.
inline bool isUnsafeCharacter(QChar c)
{
    return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || c == QChar::LineSeparator
        || c == QChar::ParagraphSeparator;
}

// The text with every unsafe character replaced by "_", for a file name or
// a message that quotes one; the window shows them as U+FFFD instead.
inline QString withUnsafeCharactersReplaced(QString text, QChar replacement = u'_')
{
    for (QChar& c : text)
        if (isUnsafeCharacter(c))
            c = replacement;
    return text;
}

// A received name without its leading dots, so nothing lands hidden.
inline QString withoutLeadingDots(QString name)
{
    qsizetype dots = 0;
    while (dots < name.size() && name[dots] == u'.')
        ++dots;
    name.remove(0, dots);
    return name;
}

} // namespace lan
