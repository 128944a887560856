/*
 * Checks that file-tile captions stay readable. Each tile fill is painted through TileDelegate
 * into an image, and the caption band is measured with ColourContrast. Separately, it checks that
 * ColourContrast::readableOn keeps a chosen colour that already reads well and otherwise swaps it
 * for black or white. The data functions list one row per default file-kind colour and one per
 * built-in look, and the test functions fetch those rows.
 */
#include "app/StyleCatalogue.h"
#include "browser/ColourContrast.h"
#include "browser/TileDelegate.h"
#include "browser/TileRoles.h"
#include "core/WorkingState.h"

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// Size of the one cell painted; the scan below works inside it, so with a width of 160 the sampled
// columns run from 20 to 139.
constexpr QSize Cell(160, 120);

// Paints one file tile with the delegate and returns the contrast of the
// caption's strongest pixel against the tile's fill: what a reader sees.
double paintedCaptionContrast(const QColor& fill, const QColor& caption)
{
    QStandardItemModel model;
    auto* item = new QStandardItem(QStringLiteral("MMMMMMMM"));
    item->setData(fill, TileRoles::Fill);
    item->setData(caption, TileRoles::CaptionColour);
    item->setData(TileRoles::FileTile, TileRoles::Kind);
    item->setData(TileRoles::NoPicture, TileRoles::Picture);
    model.appendRow(item);

    TileDelegate delegate;
    delegate.setCellSize(Cell);
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), Cell);
    option.font.setPixelSize(18);
    option.font.setBold(true);
    option.state = QStyle::State_Enabled;

    // Pre-filled with the tile colour, so any pixel the delegate leaves untouched reads as
    // contrast 1 against the fill rather than counting as caption.
    QImage image(Cell, QImage::Format_ARGB32);
    image.fill(fill);
    {
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
    }
    // The caption runs along the bottom, inside the tile's border.
    const int captionHeight = QFontMetrics(option.font).height() + 4;
    // Starts at 1, so a band where no pixel differs from the fill reports 1; the rows scanned run
    // from Gap/2 plus captionHeight above the bottom down to a full Gap above it, 20 pixels in
    // from each side.
    double strongest = 1;
    for (int y = Cell.height() - TileDelegate::Gap / 2 - captionHeight; y < Cell.height() - TileDelegate::Gap; ++y)
        for (int x = 20; x < Cell.width() - 20; ++x)
            strongest = std::max(strongest, ColourContrast::ratio(image.pixelColor(x, y), fill));
    return strongest;
}

} // namespace

class TileCaptionTest : public QObject {
    Q_OBJECT
private slots:
    void captionsAreReadableOnEveryTile_data();
    void captionsAreReadableOnEveryTile();
    void aReadableChoiceIsKept_data();
    void aReadableChoiceIsKept();
};

void TileCaptionTest::captionsAreReadableOnEveryTile_data()
{
    QTest::addColumn<QColor>("fill");
    // Built from a scratch start folder only to read the default kind colours; each entry becomes
    // one row named after its kind.
    const WorkingState defaults = WorkingState::forStartFolder(QDir::tempPath());
    const std::pair<const char*, quint32> kinds[] = {
        {"picture", defaults.IMAGEFILE_CLR},   {"text", defaults.TEXTFILE_CLR},
        {"video", defaults.VIDEOFILE_CLR},     {"music", defaults.MUSICFILE_CLR},
        {"sound", defaults.SOUNDFILE_CLR},     {"database", defaults.DATABASEFILE_CLR},
        {"folder", defaults.FOLDERTILEBK_CLR},
    };
    for (const auto& [kind, colour] : kinds)
        QTest::addRow("%s", kind) << QColor::fromRgba(colour);
    // A file of no known kind is drawn on the look's button colour.
    const QStringList looks = StyleCatalogue::builtInNames();
    for (int look = 0; look < looks.size(); ++look) {
        const auto colours = StyleCatalogue::builtInColours(look);
        // A null look fails the test here and ends the data function before any row for that look
        // is added.
        QVERIFY(colours);
        QTest::addRow("unknown kind, %s", qPrintable(looks[look])) << (*colours)[StyleCatalogue::Role::Button];
    }
}

void TileCaptionTest::captionsAreReadableOnEveryTile()
{
    QFETCH(QColor, fill);
    const WorkingState defaults = WorkingState::forStartFolder(QDir::tempPath());
    // The default caption colour goes into the item unchanged; what reaches the pixels has to meet
    // ColourContrast::Readable on every fill row.
    const QColor chosen = QColor::fromRgba(defaults.FONT_COLOR);
    const double contrast = paintedCaptionContrast(fill, chosen);
    QVERIFY2(contrast >= ColourContrast::Readable,
             qPrintable(QString("caption contrast %1 on %2").arg(contrast, 0, 'f', 2).arg(fill.name())));
}

void TileCaptionTest::aReadableChoiceIsKept_data()
{
    QTest::addColumn<QColor>("chosen");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("expected");
    // Each row gives the result expected of readableOn: the chosen colour where it already reads
    // on the background, otherwise black on white or coral and white on black.
    QTest::newRow("navy on white stays") << QColor(Qt::darkBlue) << QColor(Qt::white) << QColor(Qt::darkBlue);
    QTest::newRow("yellow on white turns black") << QColor(Qt::yellow) << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("sea green on navy stays")
        << QColor(0x8F, 0xBC, 0x8F) << QColor(Qt::darkBlue) << QColor(0x8F, 0xBC, 0x8F);
    QTest::newRow("grey on black turns white") << QColor(0x40, 0x40, 0x40) << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("sea green on coral turns black")
        << QColor(0x8F, 0xBC, 0x8F) << QColor(0xFF, 0x7F, 0x50) << QColor(Qt::black);
}

void TileCaptionTest::aReadableChoiceIsKept()
{
    QFETCH(QColor, chosen);
    QFETCH(QColor, background);
    QFETCH(QColor, expected);
    QCOMPARE(ColourContrast::readableOn(chosen, background), expected);
}

QTEST_MAIN(TileCaptionTest)
#include "TileCaptionTest.moc"
