#pragma once

#include <QByteArray>
#include <QColor>
#include <QtEndian>

namespace cryvault::testsupport {

// An uncompressed 24-bit Truevision TGA 2.0 file of w x h pixels of one
// colour, stored bottom-up as the format's default says. Qt's TGA decoder
// reads only files with the 2.0 footer.
inline QByteArray tgaPicture(int w, int h, const QColor& colour)
{
    QByteArray out(18, '\0');
    out[2] = 2; // uncompressed true colour
    qToLittleEndian<quint16>(quint16(w), out.data() + 12);
    qToLittleEndian<quint16>(quint16(h), out.data() + 14);
    out[16] = 24;
    for (int i = 0; i < w * h; ++i) {
        out.append(char(colour.blue()));
        out.append(char(colour.green()));
        out.append(char(colour.red()));
    }
    // No extension or developer area, then the signature.
    out.append(QByteArray(8, '\0'));
    out.append(QByteArray("TRUEVISION-XFILE.", 18));
    return out;
}

// The start of a Photoshop file: a kind nothing here decodes.
inline QByteArray psdSignature()
{
    return QByteArray("8BPS\x00\x01\x00\x00\x00\x00\x00\x00\x00\x03", 14);
}

} // namespace cryvault::testsupport
