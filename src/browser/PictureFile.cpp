#include "PictureFile.h"

#include <QFileInfo>
#include <QImageReader>

bool PictureFile::canDecode(const QString& extension)
{
    QByteArray format = extension.toLower().toLatin1();
    // Qt's JPEG decoder knows ".jpg" and ".jpeg" but not the short ".jpe".
    if (format == "jpe")
        format = "jpeg";
    return QImageReader::supportedImageFormats().contains(format);
}

PictureFile::Result PictureFile::read(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage picture = reader.read();
    if (!picture.isNull())
        return {std::move(picture), {}};

    const QFileInfo file(path);
    if (reader.error() == QImageReader::FileNotFoundError || !file.isReadable())
        return {{}, tr("%1 cannot be opened: check that it exists and that you may read it.").arg(file.fileName())};
    // The reader guesses the kind from the contents too, so a picture with
    // an extension nothing here decodes may still have been shown; only
    // when it was not does the extension tell the reason.
    if (reader.error() == QImageReader::UnsupportedFormatError && !canDecode(file.suffix()))
        return {{}, tr("%1 pictures cannot be shown.").arg(file.suffix().toUpper())};
    return {{}, tr("The picture %1 is damaged and cannot be shown.").arg(file.fileName())};
}
