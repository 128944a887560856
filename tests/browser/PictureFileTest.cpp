/*
 * Checks PictureFile::read and PictureFile::canDecode. read returns either a picture or an error
 * text for the user, and canDecode says whether a kind of picture can be decoded. Each data row
 * writes bytes under a file name into a temporary folder and states the expected picture size and
 * error, with 0 x 0 meaning no picture. The TIFF bytes are made by Qt's own writer, so that row
 * needs the TIFF image plugin.
 */
#include "browser/FileTypeCatalogue.h"
#include "browser/PictureFile.h"
#include "support/TestPictures.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Returns true only if the file opens and every byte is written; a short write counts as failure.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class PictureFileTest : public QObject {
    Q_OBJECT
private slots:
    void picturesShowOrSayWhy_data();
    void picturesShowOrSayWhy();
    void everyCataloguedPictureKindIsDecodedOrNamed();
};

void PictureFileTest::picturesShowOrSayWhy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size"); // 0 x 0: no picture
    QTest::addColumn<QString>("error");

    QImage tiff(12, 8, QImage::Format_RGB32);
    tiff.fill(Qt::red);
    QByteArray tiffBytes;
    {
        QBuffer buffer(&tiffBytes);
        buffer.open(QIODevice::WriteOnly);
        // Without the TIFF plugin the data function stops here with a message that names the
        // cause, before any row is added.
        QVERIFY2(tiff.save(&buffer, "TIFF"), "the TIFF plugin is missing: install qt6-image-formats-plugins");
    }
    QTest::newRow("TIFF") << "scan.tif" << tiffBytes << QSize(12, 8) << QString();
    QTest::newRow("TGA") << "sprite.tga" << cryvault::testsupport::tgaPicture(32, 24, Qt::blue) << QSize(32, 24)
                         << QString();
    // A Photoshop file's signature; nothing here decodes that kind.
    QTest::newRow("PSD") << "layers.psd" << cryvault::testsupport::psdSignature() << QSize(0, 0)
                         << "PSD pictures cannot be shown.";
    // A JPEG whose start is right and whose rest is not.
    QTest::newRow("damaged JPEG") << "holiday.jpg" << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00garbage", 20)
                                  << QSize(0, 0) << "The picture holiday.jpg is damaged and cannot be shown.";
    // An empty name means that nothing is written. The test reads gone.png from the empty folder,
    // and the error names the file and the two likely causes.
    QTest::newRow("missing") << "" << QByteArray() << QSize(0, 0)
                             << "gone.png cannot be opened: check that it exists and that you may read it.";
}

void PictureFileTest::picturesShowOrSayWhy()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(name.isEmpty() ? QStringLiteral("gone.png") : name);
    if (!name.isEmpty())
        QVERIFY(writeFile(path, bytes));
    const PictureFile::Result result = PictureFile::read(path);
    QCOMPARE(result.error, error);
    QCOMPARE(result.picture.size(), size);
}

// The Select tab lists these kinds as pictures: each is either decoded or
// among the kinds the message names, never an "unsupported format" riddle.
void PictureFileTest::everyCataloguedPictureKindIsDecodedOrNamed()
{
    for (const char* kind : {"jpg", "jpeg", "jpe", "png", "bmp", "gif", "ico", "tif", "tiff", "tga", "icns"})
        QVERIFY2(PictureFile::canDecode(QLatin1String(kind)), kind);
    // PSD is the one catalogued picture kind expected to stay undecoded, which matches the named
    // error in the PSD row.
    QVERIFY(!PictureFile::canDecode(QStringLiteral("psd")));
}

QTEST_MAIN(PictureFileTest)
#include "PictureFileTest.moc"
