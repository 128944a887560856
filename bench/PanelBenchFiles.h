#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

// What the benchmarks that drive the AES panel's file task share: the
// selectors' orders, to turn a mode or key length named on the command line
// into a selector position, and an input file whose bytes do not compress.
namespace PanelBenchFiles {

inline const QStringList Modes{"ecb", "cbc", "ofb", "ctr"}; // the AES mode selector's order
inline const QStringList KeyLengths{"128", "192", "256"};   // the key length selector's order

// mebibytes MiB of xorshift output, the same bytes on every run.
inline bool writePatternedFile(const QString& path, qint64 mebibytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray piece(1 << 20, '\0');
    quint32 x = 0x2545F491u;
    for (qint64 i = 0; i < mebibytes; ++i) {
        for (char& byte : piece) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            byte = static_cast<char>(x);
        }
        if (file.write(piece) != piece.size())
            return false;
    }
    return file.flush();
}

} // namespace PanelBenchFiles
