#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QString>

// Reads a picture file the way every window shows one (turned upright as
// its camera recorded it) and, when it cannot, says why in words a person
// can act on: a kind of picture nothing here decodes, a damaged file, or a
// file that cannot be opened at all.
class PictureFile {
    Q_DECLARE_TR_FUNCTIONS(PictureFile)
public:
    struct Result {
        QImage picture; // null when the picture cannot be shown
        QString error;  // why not, translated; empty with a picture
    };

    static Result read(const QString& path);

    // Whether a decoder for pictures with this extension is installed.
    static bool canDecode(const QString& extension);
};
