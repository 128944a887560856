// A symmetric panel's information-text state in one call, for the tests of
// the information texts.
#pragma once

#include "exchange/InfoTexts.h"

#include <QStringList>

inline SymmetricInfo symmetric(int mode, int format, int keyLength, const QString& key, const QStringList& encrypted,
                               const QString& encryptedFile, const QStringList& tag = {}, const QString& tagFile = {})
{
    SymmetricInfo s;
    s.mode = mode;
    s.format = format;
    s.keyLength = keyLength;
    s.key = key;
    s.encryptedText = encrypted;
    s.encryptedFile = encryptedFile;
    s.tagText = tag;
    s.tagFile = tagFile;
    return s;
}
