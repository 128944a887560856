// What the Share tab's Send makes of a chosen file: a picture, the lines of a
// plain text, or the file itself.
#include "browser/FileTypeCatalogue.h"
#include "exchange/ShareSendRules.h"

#include <QtTest>

using ShareSendRules::Kind;

// Lets Kind be a QTest column type and be read back with QFETCH.
Q_DECLARE_METATYPE(ShareSendRules::Kind)

class ShareSendRulesTest : public QObject {
    Q_OBJECT
private slots:
    void kindOf_data();
    void kindOf();
};

void ShareSendRulesTest::kindOf_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Kind>("kind");
    const QByteArray letter("Dear Dee,\r\n\tthe key follows.\n\x0c");
    const QByteArray utf8("Gr\xC3\xBC\xC3\x9F"
                          "e\n");
    const QByteArray utf16("\xFF\xFE"
                           "a\0b\0\n\0",
                           8);
    const QByteArray utf16Binary("\xFF\xFE"
                                 "a\0\x01\0",
                                 6);
    QTest::newRow("text") << ".TXT" << letter << Kind::Text;
    QTest::newRow("UTF-8 log") << ".LOG" << utf8 << Kind::Text;
    QTest::newRow("UTF-16 with its mark") << ".TXT" << utf16 << Kind::Text;
    QTest::newRow("UTF-16 with a control character") << ".TXT" << utf16Binary << Kind::File;
    QTest::newRow("CSV") << ".CSV" << QByteArray("a;b\r\n1;2\r\n") << Kind::Text;
    QTest::newRow("NUL in a text") << ".TXT" << QByteArray("ab\0cd", 5) << Kind::File;
    QTest::newRow("control byte in a log") << ".LOG" << QByteArray("ok\x02") << Kind::File;
    QTest::newRow("PDF, even when all ASCII") << ".PDF" << QByteArray("%PDF-1.4\n1 0 obj\n") << Kind::File;
    QTest::newRow("HTML") << ".HTML" << QByteArray("<p>x</p>") << Kind::File;
    QTest::newRow("DOC") << ".DOC" << letter << Kind::File;
    QTest::newRow("DOCX") << ".DOCX" << QByteArray("PK\x03\x04") << Kind::File;
    QTest::newRow("RTF") << ".RTF" << QByteArray("{\\rtf1 x}") << Kind::File;
    QTest::newRow("picture") << ".JPG" << QByteArray("\xFF\xD8\xFF") << Kind::Picture;
    QTest::newRow("music") << ".MP3" << letter << Kind::File;
    QTest::newRow("database") << ".DB" << letter << Kind::File;
    QTest::newRow("no kind") << ".ZIP" << letter << Kind::File;
    QTest::newRow("empty text") << ".TXT" << QByteArray() << Kind::Text;
}

void ShareSendRulesTest::kindOf()
{
    QFETCH(QString, extension);
    QFETCH(QByteArray, content);
    QFETCH(Kind, kind);
    const FileTypeCatalogue catalogue;
    // The catalogue classifies the extension first; kindOf then also gets the extension itself and
    // the raw bytes.
    QCOMPARE(ShareSendRules::kindOf(catalogue.classify(extension), extension, content), kind);
}

QTEST_GUILESS_MAIN(ShareSendRulesTest)
#include "ShareSendRulesTest.moc"
