/*
 * Checks the file-kind catalogue in several ways. It maps an extension with its leading dot to
 * kind flags, and every entry of its four extension lists yields that list's kind. It holds the
 * dialog filter table of labels and masks and decides whether a name passes a row. It keeps a
 * working list that LoadFileTypes fills and IsFileType searches, it takes the extension from a
 * path, and it picks one tile colour when several kinds apply. Results are compared as short
 * letter strings from letters(), such as "TDH". The catalogue keeps the flags of the file it
 * classified last, so several tests classify another extension first to show that a later call
 * replaces them.
 */
#include "browser/FileTypeCatalogue.h"
#include "core/WorkingState.h"

#include <QtTest>

namespace {

// Flags as letters, so that a table row reads at a glance: I picture,
// M media, V video, U music, S sound, T text, D document, H web page,
// B database, A archive.
QString letters(const FileKindFlags& kinds)
{
    // Letters are appended in the table's fixed order, with archive last, so equal flags always
    // give an equal string. For example, text, document and web page flags give "TDH", and no
    // flags give the empty string.
    QString out;
    const std::pair<bool, char> all[] = {
        {kinds.IMAGEFILE_FLG, 'I'}, {kinds.MEDIAFILE_FLG, 'M'}, {kinds.VIDEOFILE_FLG, 'V'},
        {kinds.MUSICFILE_FLG, 'U'}, {kinds.SOUNDFILE_FLG, 'S'}, {kinds.TEXTFILE_FLG, 'T'},
        {kinds.DOCUMENT_FLG, 'D'},  {kinds.HTMLFILE_FLG, 'H'},  {kinds.DATABASE_FLG, 'B'}};
    for (const auto& [set, letter] : all) {
        if (set)
            out += QLatin1Char(letter);
    }
    if (kinds.ARCHIVE_FLG)
        out += QLatin1Char('A');
    return out;
}

} // namespace

class FileTypeCatalogueTest : public QObject {
    Q_OBJECT
private slots:
    void classifiesExtensions_data();
    void classifiesExtensions();
    void everyListedExtensionHasItsKind();
    void filterTable();
    void matchesFilter_data();
    void matchesFilter();
    void workingListMembership();
    void processFileTakesTheExtensionOfTheLastComponent_data();
    void processFileTakesTheExtensionOfTheLastComponent();
    void tileColourOfTheLastKindThatApplies_data();
    void tileColourOfTheLastKindThatApplies();
};

// Each row pairs an extension exactly as passed to the catalogue with its expected letters. Only
// upper case with a leading dot is recognised: ".jpg", "JPG", a lone dot, the empty string,
// ".JPGX" and a blank after the dot all give no flags. .DAT, .CSV and .DOCX carry only the text
// flag while .DOC and .PDF are documents too, and .ZIP sets no flag at all.
void FileTypeCatalogueTest::classifiesExtensions_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("expected");
    const std::pair<const char*, const char*> rows[] = {
        {".JPG", "I"},   {".JPE", "I"},    {".ICNS", "I"},  {".WDP", "I"},  {".jpg", ""},   {"JPG", ""},
        {".WAV", "MUS"}, {".WMA", "MU"},   {".MP3", "MU"},  {".AVI", "MV"}, {".MOV", "MV"}, {".M4V", "MV"},
        {".TXT", "T"},   {".WPS", "T"},    {".DOC", "TD"},  {".WDB", "TD"}, {".PDF", "TD"}, {".EML", "TD"},
        {".HTM", "TDH"}, {".HTML", "TDH"}, {".PHP", "TDH"}, {".DAT", "T"},  {".CSV", "T"},  {".DOCX", "T"},
        {".DB", "B"},    {".CDS", "B"},    {".GDB", "B"},   {".ZIP", ""},   {".", ""},      {"", ""},
        {".JPGX", ""},   {". JPG", ""},
    };
    // The empty extension would give an empty row tag, so that row is named "(empty)".
    for (const auto& [ext, expected] : rows)
        QTest::newRow(ext[0] ? ext : "(empty)") << QString(ext) << QString(expected);
}

void FileTypeCatalogueTest::classifiesExtensions()
{
    QFETCH(QString, ext);
    QFETCH(QString, expected);
    FileTypeCatalogue catalogue;
    // Flags left from an earlier file must not leak into this one.
    catalogue.ClassifyFileExt(QStringLiteral(".HTML"));
    catalogue.ClassifyFileExt(ext);
    // The stateful route (ClassifyFileExt, then kinds()) and the stateless classify() must agree
    // on every row.
    QCOMPARE(letters(catalogue.kinds()), expected);
    QCOMPARE(letters(catalogue.classify(ext)), expected);
}

// The LAST constants are the last valid index of each list, not its length: the picture list runs
// from 0 to 17 with ICNS at 17, and slot 18 is empty. Each loop puts back the dot that classify
// expects, because the lists hold bare extensions.
void FileTypeCatalogueTest::everyListedExtensionHasItsKind()
{
    FileTypeCatalogue catalogue;
    QCOMPARE(catalogue.LASTPICTURE, 17);
    QCOMPARE(catalogue.LASTMEDIA, 7);
    QCOMPARE(catalogue.LASTTEXT, 27);
    QCOMPARE(catalogue.LASTDATA, 7);
    QCOMPARE(catalogue.EXT_PICT_ARR[17], QString("ICNS"));
    QCOMPARE(catalogue.EXT_TEXT_ARR[27], QString("DOCX"));
    QVERIFY(catalogue.EXT_PICT_ARR[18].isEmpty());
    for (int i = 0; i <= catalogue.LASTPICTURE; ++i)
        QVERIFY(catalogue.classify("." + catalogue.EXT_PICT_ARR[i]).IMAGEFILE_FLG);
    for (int i = 0; i <= catalogue.LASTMEDIA; ++i)
        QVERIFY(catalogue.classify("." + catalogue.EXT_MULT_ARR[i]).MEDIAFILE_FLG);
    for (int i = 0; i <= catalogue.LASTTEXT; ++i)
        QVERIFY(catalogue.classify("." + catalogue.EXT_TEXT_ARR[i]).TEXTFILE_FLG);
    for (int i = 0; i <= catalogue.LASTDATA; ++i)
        QVERIFY(catalogue.classify("." + catalogue.EXT_DATA_ARR[i]).DATABASE_FLG);
}

// The table has 18 rows, and TOTAL_FILTERS is 17, the last row's index. Row 15 joins the 12 text
// masks and the 14 document masks with a semicolon, giving 26 masks. A row outside 0 to 17 gives
// an empty mask string.
void FileTypeCatalogueTest::filterTable()
{
    const QString text = "*.TXT;*.RTF;*.INI;*.LOG;*.BAT;*.BAK;*.DOS;*.SYS;*.WRI;*.LST;*.URL;*.MSG";
    const QString documents = "*.DOC;*.WDB;*.HTM;*.HTML;*.SHTM;*.SHTML;*.ASP;*.PHP;*.PDF;*.XML;*.EML;*.DAT;*.CSV;*.CDA";
    const std::pair<QString, QString> rows[] = {
        {"JPEG and JPEG2000 (JPG, JP2 and J2K)", "*.JPG;*.JPE;*.JPEG;*.J2K;*.JP2"},
        {"TIFF Formats", "*.TIFF;*.TIF"},
        {"BMP Formats", "*.BMP"},
        {"Icons and Cursors", "*.ICO;*.ICNS"},
        {"Portable Network Graphics Format", "*.PNG"},
        {"PhotoShop Format (PSD) and TGA", "*.PSD;*.TGA"},
        {"Microsoft Media Format (WMF)", "*.WMF"},
        {"Graphic Interchange Format (GIF)", "*.GIF"},
        {"All Picture Files",
         "*.JPG;*.JPE;*.JPEG;*.J2K;*.JP2;*.TIFF;*.TIF;*.BMP;*.ICO;*.ICNS;*.PNG;*.PSD;*.WMF;*.GIF;*.TGA"},
        {"Wave Files", "*.WAV"},
        {"Music Files", "*.WMA;*.MP3"},
        {"Video Files", "*.AVI;*.WMV;*.MP4;*.MOV;*.M4V"},
        {"Multimedia Files", "*.WAV;*.WMA;*.MP3;*.AVI;*.WMV;*.MP4;*.MOV;*.M4V"},
        {"Text Files", text},
        {"Document Files", documents},
        {"Document and Text Files", text + ";" + documents},
        {"DataSnap Database File", "*.CDS;*.MDB;*.SDB;*.GDB;*.FDB;*.XLS;*.XLSX"},
        {"All Files", "*.*"},
    };
    FileTypeCatalogue catalogue;
    QCOMPARE(catalogue.TOTAL_FILTERS, 17);
    const QStringList labels = catalogue.filterLabels();
    QCOMPARE(labels.size(), 18);
    for (int row = 0; row < 18; ++row) {
        QCOMPARE(labels[row], rows[row].first);
        QCOMPARE(catalogue.filterMasks(row), rows[row].second);
    }
    QCOMPARE(catalogue.filterMasks(15).split(';').size(), 26);
    QVERIFY(catalogue.filterMasks(18).isEmpty());
    QVERIFY(catalogue.filterMasks(-1).isEmpty());
}

void FileTypeCatalogueTest::matchesFilter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("passes");
    QTest::newRow("jp2 in JPEG row") << "photo.jp2" << 0 << true;
    QTest::newRow("hdp not among all pictures") << "photo.hdp" << 8 << false;
    QTest::newRow("dat among documents") << "notes.dat" << 14 << true;
    QTest::newRow("dat among documents and texts") << "notes.dat" << 15 << true;
    QTest::newRow("txt among documents and texts") << "a.txt" << 15 << true;
    QTest::newRow("txt not a document") << "a.txt" << 14 << false;
    QTest::newRow("no extension, texts") << "README" << 13 << false;
    QTest::newRow("no extension, all files") << "README" << 17 << true;
    QTest::newRow("dot only in the folder") << "C:\\a.txt\\README" << 13 << false;
    QTest::newRow("dot only in a slash folder") << "/home/a.txt/README" << 13 << false;
    QTest::newRow("full path") << "C:\\Pics\\x.PNG" << 4 << true;
    QTest::newRow("docx in no row") << "a.docx" << 14 << false;
    QTest::newRow("xlsx database") << "book.xlsx" << 16 << true;
    QTest::newRow("db not in database row") << "a.db" << 16 << false;
    QTest::newRow("wav in multimedia") << "s.wav" << 12 << true;
    QTest::newRow("wav not music") << "s.wav" << 10 << false;
    QTest::newRow("row out of range") << "a.jpg" << 40 << false;
}

void FileTypeCatalogueTest::matchesFilter()
{
    QFETCH(QString, name);
    QFETCH(int, row);
    QFETCH(bool, passes);
    FileTypeCatalogue catalogue;
    QCOMPARE(catalogue.MatchesFilter(name, row), passes);
}

// IsFileType compares an upper-case extension without its dot exactly against the working list,
// and only for the kind letter given. An unknown letter such as "X" matches nothing. LoadFileTypes
// replaces the list, so after loading texts PNG no longer matches.
void FileTypeCatalogueTest::workingListMembership()
{
    FileTypeCatalogue catalogue;
    // The catalogue starts with the picture list loaded.
    QVERIFY(catalogue.IsFileType("PNG", "P"));
    QVERIFY(!catalogue.IsFileType("TXT", "T"));
    QVERIFY(!catalogue.IsFileType("", "P"));
    QVERIFY(!catalogue.IsFileType("PNG", "X"));

    // 27 is LASTTEXT, so the whole text list is loaded, up to DOCX.
    catalogue.LoadFileTypes(27, FileTypeCatalogue::TextKind);
    QVERIFY(!catalogue.IsFileType("PNG", "P"));
    QVERIFY(catalogue.IsFileType("TXT", "T"));
    QVERIFY(catalogue.IsFileType("DOCX", "T"));
    QVERIFY(!catalogue.IsFileType("txt", "T"));
    QVERIFY(!catalogue.IsFileType(".TXT", "T"));
    // The empty tail of the working list never matches an empty extension.
    catalogue.LoadFileTypes(3, FileTypeCatalogue::TextKind);
    QVERIFY(catalogue.IsFileType("LOG", "T"));
    // Loading up to position 3 keeps LOG and drops BAT, so the last position given is included.
    QVERIFY(!catalogue.IsFileType("BAT", "T"));
    QVERIFY(!catalogue.IsFileType("", "T"));

    catalogue.LoadFileTypes(17, FileTypeCatalogue::PictureKind);
    QVERIFY(catalogue.IsFileType("ICNS", "P"));
    // A last position beyond the working list stops at its end.
    catalogue.LoadFileTypes(70, FileTypeCatalogue::TextKind);
    QVERIFY(catalogue.IsFileType("DOCX", "T"));
}

// extensionOf trims blanks, keeps the part after the last backslash or slash, and returns it from
// its last dot onwards in upper case, or empty when that part has no dot.
void FileTypeCatalogueTest::processFileTakesTheExtensionOfTheLastComponent_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("expected");
    // Each path is classified after a .WAV file; a path without extension
    // keeps those flags.
    QTest::newRow("windows path") << "C:\\Users\\ann\\photo.jpg"
                                  << ".JPG"
                                  << "I";
    QTest::newRow("unix path") << "/home/ann/notes.Txt"
                               << ".TXT"
                               << "T";
    QTest::newRow("blanks around") << "  /x/page.html  "
                                   << ".HTML"
                                   << "TDH";
    // Only the text after the last dot counts, so archive.tar.mp3 is music.
    QTest::newRow("two dots") << "/x/archive.tar.mp3"
                              << ".MP3"
                              << "MU";
    // The only dot lies before the last backslash, so it belongs to the folder and the file has no
    // extension.
    QTest::newRow("dot in a folder only") << "C:\\a.b\\file"
                                          << ""
                                          << "MUS";
    QTest::newRow("drive colon") << "C:file"
                                 << ""
                                 << "MUS";
    QTest::newRow("no extension") << "/x/Makefile"
                                  << ""
                                  << "MUS";
    // An unknown extension still replaces the earlier flags, here with none.
    QTest::newRow("unknown extension") << "/x/a.zip"
                                       << ".ZIP"
                                       << "";
}

void FileTypeCatalogueTest::processFileTakesTheExtensionOfTheLastComponent()
{
    QFETCH(QString, path);
    QFETCH(QString, extension);
    QFETCH(QString, expected);
    QCOMPARE(FileTypeCatalogue::extensionOf(path), extension);
    FileTypeCatalogue catalogue;
    // .WAV gives "MUS". Those flags remain for a path without an extension and are replaced for
    // any other path.
    catalogue.ClassifyFileExt(".WAV");
    catalogue.ProcessFile(path);
    QCOMPARE(letters(catalogue.kinds()), expected);
}

// When several kinds apply, the most specific one sets the colour. Sound wins over music and
// media, video wins over media, and an HTML file, though it also has the document and web flags,
// gets the text colour.
void FileTypeCatalogueTest::tileColourOfTheLastKindThatApplies_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<quint32>("colour");
    WorkingState state;
    QTest::newRow("picture") << ".PNG" << state.IMAGEFILE_CLR;
    QTest::newRow("sound beats music and media") << ".WAV" << state.SOUNDFILE_CLR;
    QTest::newRow("music beats media") << ".MP3" << state.MUSICFILE_CLR;
    QTest::newRow("video beats media") << ".MP4" << state.VIDEOFILE_CLR;
    QTest::newRow("web page is a text") << ".HTML" << state.TEXTFILE_CLR;
    QTest::newRow("database") << ".XLS" << state.DATABASEFILE_CLR;
}

void FileTypeCatalogueTest::tileColourOfTheLastKindThatApplies()
{
    QFETCH(QString, ext);
    QFETCH(quint32, colour);
    FileTypeCatalogue catalogue;
    WorkingState state;
    const auto shown = tileColour(catalogue.classify(ext), state);
    QVERIFY(shown.has_value());
    QCOMPARE(*shown, colour);
    // A file with no flags gets no colour at all, not a default one.
    QVERIFY(!tileColour(catalogue.classify(".ZIP"), state).has_value());
    FileKindFlags mediaOnly;
    mediaOnly.MEDIAFILE_FLG = true;
    // A file with only the media flag still gets a colour, compared with a fixed value.
    // value_or(0) makes a missing colour fail the comparison.
    QCOMPARE(tileColour(mediaOnly, state).value_or(0), quint32(0xFF7FFF00));
}

QTEST_APPLESS_MAIN(FileTypeCatalogueTest)
#include "FileTypeCatalogueTest.moc"
