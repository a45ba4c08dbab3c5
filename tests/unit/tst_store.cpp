// The store's file: the INI dialect shared with QSettings, the bytes the
// program does not write, the write lock, and files beside the store.
#include "TestEnv.h"
#include "core/FileLock.h"
#include "settings/IniDocument.h"
#include "settings/IniEscaping.h"
#include "settings/IniSettingsStore.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

using namespace qv;

namespace
{
// A file that cannot be opened reads as empty, so comparing with expected bytes also fails when
// the file is missing.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is truncated first and closed on return, so a store opened afterwards sees just these
// bytes. A failed check here leaves only this helper: the calling test is marked as failed but
// runs on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A value as the store reads it, through QSettings.
QString readByQt(const QString &path, const QString &fullKey)
{
    QSettings ini(path, QSettings::IniFormat);
    ini.allKeys(); // parse every section, so that a lookup no longer depends on earlier ones
    const QVariant value = ini.value(fullKey);
    // An invalid value gets a text that no test stores, so that an absent key and an empty value
    // stay apart in the comparisons.
    if (!value.isValid())
        return QStringLiteral("<absent>");
    // QSettings splits a value at unquoted commas into a list. Joining it again gives the single
    // text that the store returns for such a line.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

QString readByStore(const QString &path, const QString &section, const QString &key)
{
    // A new store object for each call reads the file itself, not the changes another object still
    // holds back.
    return IniSettingsStore(path).read(section, key, QStringLiteral("<absent>"));
}
} // namespace

// Checks the store against two references: QSettings, which must read the same values from the
// same bytes, and exact file contents written out in the tests. Most tests follow one path:
// prepare a file in a temporary folder, change keys through IniSettingsStore, call flush() and
// compare the bytes. The changes stay in the object until the flush, which takes the lock, applies
// them to the file as it is by then, and removes the lock file. The lock tests hold that lock from
// a second object in this process or from a forked child, and some also list the folder to show
// that nothing is left beside the store.
class StoreTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void valuesCrossBothWays_data();
    void valuesCrossBothWays();
    void filesReadAsQtReadsThem_data();
    void filesReadAsQtReadsThem();
    void valueEscapingRoundTrip_data();
    void valueEscapingRoundTrip();
    void keyEscapingRoundTrip_data();
    void keyEscapingRoundTrip();
    void aReplacedSectionIsReadBackLineByLine_data();
    void aReplacedSectionIsReadBackLineByLine();
    void serialisedValuesAreNotUnpacked();
    void editsTouchOnlyTheirLines_data();
    void editsTouchOnlyTheirLines();
    void changesShowBeforeTheFlush_data();
    void changesShowBeforeTheFlush();
    void flushKeepsWhatOthersWrote();
    void lockHeldElsewhere_data();
    void lockHeldElsewhere();
    void lockLeftBehindIsTaken_data();
    void lockLeftBehindIsTaken();
    void noDescriptorLeftIsNamed();
    void whatWouldNotReadBackIsNotWritten_data();
    void whatWouldNotReadBackIsNotWritten();
    void lockTakenAhead_data();
    void lockTakenAhead();
    void writersAtOnceLoseNothing();
    void filesBesideTheStoreSurvive();
    void whatAKilledWriteLeftIsCleared_data();
    void whatAKilledWriteLeftIsCleared();
    void modes();
    void missingFolderIsMade();
    void unreadableStoreIsNotOverwritten_data();
    void unreadableStoreIsNotOverwritten();
};

void StoreTest::valuesCrossBothWays_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain path") << QStringLiteral("/home/u/pictures/a.jpg");
    QTest::newRow("japanese") << QStringLiteral("/home/u/写真/ポスター.jpg");
    QTest::newRow("commas") << QStringLiteral("/tmp/a,b,c.jpg");
    QTest::newRow("quotes and backslashes") << QStringLiteral("C:\\pics\\\"x\".bmp");
    QTest::newRow("edges of spaces") << QStringLiteral("  /tmp/R&D notes.jpg ");
    QTest::newRow("equals and semicolons") << QStringLiteral("/tmp/a=b;c#d.jpg");
    QTest::newRow("at sign first") << QStringLiteral("@Variant(x)");
    QTest::newRow("two at signs") << QStringLiteral("@@x");
    // The literal is split because a hex escape takes in all hex digits that follow: unsplit, the
    // 2 would become part of the control character.
    QTest::newRow("control characters") << QStringLiteral("/tmp/a\tb\nc\x01"
                                                          "2\x7f.jpg");
    // The length is given because a NUL would otherwise end the text: 6 characters, the NUL and 5
    // more make 12.
    QTest::newRow("NUL inside") << QString::fromUtf16(u"/tmp/a\0b.jpg", 12);
    // The digits after the NUL must not be read as part of its escape: the value is three
    // characters, NUL, 1 and f.
    QTest::newRow("NUL before a hex digit") << QString::fromUtf16(u"\0"
                                                                  "1f",
                                                                  3);
    // This character takes two UTF-16 units, which have to be written together as one UTF-8
    // sequence.
    QTest::newRow("outside the BMP") << QStringLiteral("/tmp/\U0001F5BC.png");
    // An empty value must come back as an empty text and not as an absent key.
    QTest::newRow("empty") << QString();
}

// Each side writes a file of its own and the other side reads it, so a mistake that the store
// makes both in writing and in reading cannot cancel itself out.
void StoreTest::valuesCrossBothWays()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.ini"));
    const QString theirs = dir.filePath(QStringLiteral("theirs.ini"));
    {
        IniSettingsStore store(ours);
        store.save(QStringLiteral("Recent"), QStringLiteral("1"), value);
        QVERIFY(store.flush());
        // QSettings writes its file at the latest when it is destroyed, so the block has to end
        // before that file is read.
        QSettings ini(theirs, QSettings::IniFormat);
        ini.setValue(QStringLiteral("Recent/1"), value);
    }
    QCOMPARE(readByQt(ours, QStringLiteral("Recent/1")), value);
    QCOMPARE(readByStore(theirs, QStringLiteral("Recent"), QStringLiteral("1")), value);
    // The same bytes as Qt writes for the line.
    const QByteArray line = readAll(theirs).split('\n').value(1);
    QCOMPARE(QByteArray("1=" + ini::escapedValue(value)), line);
}

void StoreTest::filesReadAsQtReadsThem_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    // The unquoted comma makes this a list of two items, an empty text and a NUL; joined again it
    // is a comma followed by the NUL.
    QTest::newRow("a list with NUL") << QByteArray("[Recent]\n1=,\\0\n") << QStringLiteral("Recent/1");
    // Blanks around unquoted items are dropped while the quoted comma stays inside its item: the
    // items are "a, b", "c" and "d", so the text is "a, b,c,d".
    QTest::newRow("a quoted list") << QByteArray("[Recent]\n1=\"a, b\" , c ,d\n")
                                   << QStringLiteral("Recent/1");
    QTest::newRow("comment after value") << QByteArray("[S]\nk = v  ; note\n") << QStringLiteral("S/k");
    QTest::newRow("quoted semicolon") << QByteArray("[S]\nk=\"v;w\"\n") << QStringLiteral("S/k");
    // Hex 41 and octal 101 are both the letter A. The line also has an escape that stands for
    // nothing and a backslash before the line's end.
    QTest::newRow("escapes") << QByteArray("[S]\nk=a\\tb\\x41\\101\\q\\\n") << QStringLiteral("S/k");
    QTest::newRow("continued line") << QByteArray("[S]\nk=ab\\\ncd\n") << QStringLiteral("S/k");
    QTest::newRow("CR LF and BOM") << QByteArray("\xef\xbb\xbf[S]\r\nk=v\r\n") << QStringLiteral("S/k");
    // The byte e9 followed by a dot is no UTF-8 sequence, so the reader needs a second way to
    // decode it.
    QTest::newRow("bytes not UTF-8") << QByteArray("[Recent]\n1=caf\xe9.jpg\n") << QStringLiteral("Recent/1");
    QTest::newRow("typed values") << QByteArray("[S]\nk=@ByteArray(abc)\n") << QStringLiteral("S/k");
    QTest::newRow("invalid") << QByteArray("[S]\nk=@Invalid()\n") << QStringLiteral("S/k");

    QTest::newRow("a list with a typed item")
        << QByteArray("[S]\nk=@Rect(1 2 3 4),x\n") << QStringLiteral("S/k");
    // %4B is the letter K, so the file's %4Bey answers to the name Key.
    QTest::newRow("percent-encoded key") << QByteArray("[S]\n%4Bey=v\n") << QStringLiteral("S/Key");
    // The section is interrupted by [T] and opened again; its two parts count as one, and the
    // later k gives 2.
    QTest::newRow("the last line wins") << QByteArray("[S]\nk=1\n[T]\n[S]\nk=2\n") << QStringLiteral("S/k");
    // Both lines name the key a/b/c: a backslash in a header or a key is the separator, so the
    // section can end at either one. The store has to choose between them as QSettings does.
    QTest::newRow("a key in two sections' spelling, the greater one's first")
        << QByteArray("[a\\b]\nc=2\n[a]\nb\\c=1\n") << QStringLiteral("a/b/c");
    // Keys above the first header and keys under [General] both belong to no section, so j is
    // looked up by its name alone.
    QTest::newRow("general section") << QByteArray("k=1\n[General]\nj=2\n") << QStringLiteral("j");
    QTest::newRow("unclosed header") << QByteArray("[S\nk=1\n") << QStringLiteral("S/k");
    // The open quote runs on to the next quote, so the [T] inside it is part of the value and
    // starts no section.
    QTest::newRow("key in a quote over lines")
        << QByteArray("[S]\nk=\"a\n[T]\nb\"\n") << QStringLiteral("S/k");
}

void StoreTest::filesReadAsQtReadsThem()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    writeAll(path, file);
    // Only the last part is the key's name: a/b/c splits into section a/b and key c. Without a
    // slash the index is -1, the section is empty and mid(0) gives the whole name.
    const qsizetype slash = key.lastIndexOf(u'/');
    const QString section = slash < 0 ? QString() : key.left(slash);
    QCOMPARE(readByStore(path, section, key.mid(slash + 1)), readByQt(path, key));
    // What a flush reads back of the bytes it wrote, without the document.
    const QString other = QStringLiteral("absent");
    // The second name is not in the file. Its result must still be there, as an invalid value in
    // its own place, so that results can be matched to names by position.
    const QList<QVariant> values =
        IniDocument::valuesIn(file, {{section, key.mid(slash + 1)}, {section, other}});
    QCOMPARE(values.size(), 2);
    QCOMPARE(values[0], IniDocument::parse(file).value(section, key.mid(slash + 1)));
    QVERIFY(!values[1].isValid());
}

// A value written in a file is read as QSettings reads it (a text, a list,
// a typed value), and is written back so that QSettings reads the same
// value again.
void StoreTest::valueEscapingRoundTrip_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("quotes and a comma in them") << QByteArray("\"a, \\\"b\\\"\"");
    QTest::newRow("backslashes") << QByteArray("C:\\\\pics\\\\x.bmp");
    QTest::newRow("a list") << QByteArray("a, b ,c");
    // The comma at the end adds an empty item: the list is "a,b", "c" and an empty text.
    QTest::newRow("a list with a quoted item and an empty one") << QByteArray("\"a,b\" , c,");
    QTest::newRow("UTF-8") << QByteArray("/home/u/\xe5\x86\x99\xe7\x9c\x9f.jpg");
    QTest::newRow("Latin-1, not UTF-8") << QByteArray("caf\xe9.jpg");
    // The three bytes of one character are parted by a tab escape, so neither piece is valid UTF-8
    // on its own.
    QTest::newRow("a UTF-8 sequence split by an escape") << QByteArray("a\xe5\x86\\t\x99z");
    QTest::newRow("a UTF-8 sequence cut off at the end") << QByteArray("ab\xe5\x86");
    QTest::newRow("outside the BMP") << QByteArray("/tmp/\xf0\x9f\x96\xbc.png");
    // Hex and octal escapes give the letter A twice, \x3042 gives a character outside Latin-1, and
    // the last escape is a NUL.
    QTest::newRow("numeric escapes") << QByteArray("\\x41\\101\\x3042\\0");
    QTest::newRow("blanks kept by quotes and escapes") << QByteArray(" \" a \" \\t ");
    QTest::newRow("a backslash at the end") << QByteArray("ab\\");
    // A doubled @ stands for one literal @, so this is the text @Variant(x) and not a serialised
    // value.
    QTest::newRow("an @ doubled") << QByteArray("@@Variant(x)");
    QTest::newRow("an @String with NUL") << QByteArray("@String(a\\0b)");
    QTest::newRow("an @ByteArray") << QByteArray("@ByteArray(xyz)");
    QTest::newRow("a list with an @ doubled") << QByteArray("@@a,b");
    QTest::newRow("empty") << QByteArray();
}

void StoreTest::valueEscapingRoundTrip()
{
    QFETCH(QByteArray, written);
    QTemporaryDir dir;
    // A separate file for each reading, because QSettings caches what it read
    // from a path while the file's size and time stay the same.
    auto readByQt = [&dir](const QString &name, const QByteArray &value) {
        const QString path = dir.filePath(name);
        writeAll(path, "[S]\nk=" + value + "\n");
        return QSettings(path, QSettings::IniFormat).value(QStringLiteral("S/k"));
    };
    // The same bytes go through QSettings, by way of a file, and straight through the store's own
    // function. The results must agree in type as well as in content, so that a list is not taken
    // for a text.
    const QVariant theirs = readByQt(QStringLiteral("file.ini"), written);
    const QVariant ours = ini::unescapedValue(written);
    QCOMPARE(ours.typeId(), theirs.typeId());
    QCOMPARE(ours, theirs);
    // A value such as the @ByteArray row's has no text form to write back, so its check ends with
    // the comparison above.
    if (ours.typeId() != QMetaType::QString && ours.typeId() != QMetaType::QStringList)
        return;
    // The store reads a list as its text.
    const QString text =
        ours.typeId() == QMetaType::QStringList ? ours.toStringList().join(u',') : ours.toString();
    // The text of a list has to come back as one text. For the row "a, b ,c" it is a,b,c, which
    // must be written so that its commas no longer split it.
    QCOMPARE(readByQt(QStringLiteral("written back.ini"), ini::escapedValue(text)), QVariant(text));
    QCOMPARE(ini::unescapedValue(ini::escapedValue(text)), QVariant(text));
}

// A key written by the store is the key QSettings reads, and the bytes are
// those Qt writes for it.
void StoreTest::keyEscapingRoundTrip_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("plain") << QStringLiteral("Top12");
    // These characters have a meaning of their own in a key or at its end, so they are written as
    // percent codes.
    QTest::newRow("blanks, percent and equals") << QStringLiteral("a b%c=d");
    QTest::newRow("Latin-1") << QStringLiteral("caf\u00e9");
    QTest::newRow("beyond Latin-1") << QStringLiteral("\u5199\u771f");
    // The slash divides a section from its subsection; in the file a backslash takes its place.
    QTest::newRow("a slash") << QStringLiteral("a/b");
}

void StoreTest::keyEscapingRoundTrip()
{
    QFETCH(QString, key);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    {
        // The block ends before the file is read because the destructor makes sure that the value
        // has been written.
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue(QStringLiteral("S/") + key, QStringLiteral("v"));
    }
    const QByteArray theirs = readAll(path);
    QCOMPARE(theirs, "[S]\n" + ini::escapedKey(key) + "=v\n");
    // Cutting at the first equals sign finds the whole key only because one inside the key is
    // escaped, as in the row with a b%c=d.
    const QByteArray written = theirs.split('\n').value(1).split('=').value(0);
    QCOMPARE(ini::unescapedKey(written), key);
}

// What a flush checks of a section it replaced as a whole: the bytes give
// the section (with its subsections) exactly these keys, in this order.
void StoreTest::aReplacedSectionIsReadBackLineByLine_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("readsAs"); // the entries A=1, B="x y", A=2
    // A stands here twice. The check works on lines in order, so neither a repeated key nor its
    // place may be lost.
    const QByteArray lines = "A=1\nB=\"x y\"\nA=2\n";
    QTest::newRow("as written") << QByteArray("[Other]\nA=0\n[S]\n" + lines + "[T]\nB=0\n") << true;
    // %41 is the letter A, and the blanks around B's value do not count. What is compared is what
    // the lines mean, not how they are spelled.
    QTest::newRow("keys spelled otherwise") << QByteArray("[S]\n%41=1\nB = x y \n%41=2\n") << true;
    QTest::newRow("a key missing") << QByteArray("[S]\nA=1\nA=2\n") << false;
    QTest::newRow("a key left over") << QByteArray("[S]\n" + lines + "C=3\n") << false;
    QTest::newRow("another text") << QByteArray("[S]\nA=1\nB=x\nA=2\n") << false;
    QTest::newRow("another order") << QByteArray("[S]\nB=\"x y\"\nA=1\nA=2\n") << false;
    // The keys and values are right and in order, but a second header stands among them, while a
    // replaced section is written under one.
    QTest::newRow("under two headers") << QByteArray("[S]\nA=1\nB=\"x y\"\n[S]\nA=2\n") << false;
    QTest::newRow("a key of a subsection") << QByteArray("[S]\n" + lines + "[S\\sub]\nC=3\n") << false;
    // Above any header, S\C names key C of section S, so the section holds a fourth key although
    // it does not stand under [S].
    QTest::newRow("a general key in the section") << QByteArray("S\\C=3\n[S]\n" + lines) << false;
    // The quote opened in [T] runs to the first quote of B's value and takes in the [S] header, so
    // the section does not exist for a reader even though its bytes are there.
    QTest::newRow("taken in by an open quote") << QByteArray("[T]\nk=\"v\n[S]\n" + lines) << false;
    // QSettings would give a byte array here, not the text x y.
    QTest::newRow("a typed value") << QByteArray("[S]\nA=1\nB=@ByteArray(x y)\nA=2\n") << false;
}

void StoreTest::aReplacedSectionIsReadBackLineByLine()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, readsAs);
    // A list of pairs and not a map, because a map would merge the two A entries and lose their
    // order.
    const QList<std::pair<QString, QString>> entries{{QStringLiteral("A"), QStringLiteral("1")},
                                                     {QStringLiteral("B"), QStringLiteral("x y")},
                                                     {QStringLiteral("A"), QStringLiteral("2")}};
    QCOMPARE(IniDocument::sectionReadsAs(file, QStringLiteral("S"), entries), readsAs);
}

void StoreTest::serialisedValuesAreNotUnpacked()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    {
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue(QStringLiteral("S/k"), QDate(2020, 1, 2));
    }
    // This makes sure that the file really holds the serialised form; otherwise the last check
    // would show nothing.
    QVERIFY(readAll(path).contains("@Variant("));
    QCOMPARE(readByQt(path, QStringLiteral("S/k")), QStringLiteral("2020-01-02"));
    // The store does not decode such a value and returns the caller's default, as if the key were
    // absent.
    QCOMPARE(readByStore(path, QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("<absent>"));
}

void StoreTest::editsTouchOnlyTheirLines_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // A CR LF line end, a byte that is not UTF-8, odd blanks and a list: a writer that parsed
    // these lines and wrote them anew would change their bytes.
    const QByteArray others = "; the user's notes\r\n[Other]\nname = caf\xe9 , \"x\"\n\n[Recent]\n1=,\\0\n";
    // Top1 goes with its section, and the new keys stand in the order they were saved, not in that
    // of the old lines.
    QTest::newRow("a quit rewrites the posters only")
        << QByteArray(others + "[Setting]\nPosterCount=2\nTop0=5\nTop1=6\n")
        << QByteArray(others + "[Setting]\nTop0=900\nPosterCount=1\n");
    // The last line has no line end. One has to be added first, or the new header would become
    // part of the comment.
    QTest::newRow("a new section goes at the end")
        << QByteArray(others + "; last words")
        << QByteArray(others + "; last words\n[Setting]\nTop0=900\nPosterCount=1\n");
    // The file's last line would absorb the lines appended after it.
    QTest::newRow("an unclosed quote at the end")
        << QByteArray("[Other]\nk=\"v\n")
        << QByteArray("[Other]\nk=\"v\n\"\n[Setting]\nTop0=900\nPosterCount=1\n");
    // A line break directly after the backslash would continue the line and take in the header.
    // The space uses up the backslash, and the break after it then ends the line.
    QTest::newRow("a backslash at the end")
        << QByteArray("[Other]\nk=v\\")
        << QByteArray("[Other]\nk=v\\ \n[Setting]\nTop0=900\nPosterCount=1\n");
    // The break that is there is escaped and ends nothing, so a second one is needed before the
    // header.
    QTest::newRow("an escaped line break at the end")
        << QByteArray("[Other]\nk=v\\\n")
        << QByteArray("[Other]\nk=v\\\n\n[Setting]\nTop0=900\nPosterCount=1\n");
    // The same with a carriage return: the first is escaped, and the second one added ends the
    // line.
    QTest::newRow("an escaped carriage return at the end")
        << QByteArray("[Other]\nk=v\\\r")
        << QByteArray("[Other]\nk=v\\\r\r[Setting]\nTop0=900\nPosterCount=1\n");
    QTest::newRow("an escaped line break in an unclosed quote")
        << QByteArray("[Other]\nk=\"v\\\n")
        << QByteArray("[Other]\nk=\"v\\\n\"\n[Setting]\nTop0=900\nPosterCount=1\n");
    // Two things are open, the escape and the quote. The space has to come first, or the backslash
    // would escape the closing quote and leave the value open.
    QTest::newRow("a backslash at the end of an unclosed quote")
        << QByteArray("[Other]\nk=\"v\\")
        << QByteArray("[Other]\nk=\"v\\ \"\n[Setting]\nTop0=900\nPosterCount=1\n");
    // The open quote leaves with the line that holds it, so nothing is added to close it.
    QTest::newRow("a removed line's unclosed quote") << QByteArray("[Setting]\nPosterCount=2\nTop1=\"x\n")
                                                     << QByteArray("[Setting]\nTop0=900\nPosterCount=1\n");
    // Only the part from the equals sign to the comment is replaced: the blanks before the key and
    // the old comment stay, and neither key moves to the end.
    QTest::newRow("a changed key keeps its place")
        << QByteArray("[Setting]\n  Top0 = 1 ; old\nPosterCount=7\n")
        << QByteArray("[Setting]\n  Top0=900; old\nPosterCount=1\n");
}

void StoreTest::editsTouchOnlyTheirLines()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    writeAll(path, before);
    IniSettingsStore store(path);
    // Closing a quote or an escape adds bytes next to k's value. This reading, repeated after the
    // flush, shows that k still means the same.
    const QString otherBefore =
        store.read(QStringLiteral("Other"), QStringLiteral("k"), QStringLiteral("<absent>"));
    const QLatin1String tag(QTest::currentDataTag());
    // In these two rows old keys have to go, so the section is removed before the saves; the other
    // rows save into what is there.
    if (tag == QLatin1String("a quit rewrites the posters only") ||
        tag == QLatin1String("a removed line's unclosed quote"))
        QVERIFY(store.deleteSection(QStringLiteral("Setting")));
    store.save(QStringLiteral("Setting"), QStringLiteral("Top0"), QStringLiteral("900"));
    store.save(QStringLiteral("Setting"), QStringLiteral("PosterCount"), QStringLiteral("1"));
    QVERIFY(store.flush());
    QCOMPARE(readAll(path), after);
    QCOMPARE(readByStore(path, QStringLiteral("Other"), QStringLiteral("k")), otherBefore);

    // The quit writes its section as a whole, with the same bytes as removing
    // and saving each key (where none of its keys stays in place), whether or
    // not the store showed the replacement before the flush.
    if (tag == QLatin1String("a changed key keeps its place"))
        return;
    const QList<std::pair<QString, QString>> entries{{QStringLiteral("Top0"), QStringLiteral("900")},
                                                     {QStringLiteral("PosterCount"), QStringLiteral("1")}};
    // In the "read first" round the read makes the store apply the replacement to its own copy
    // before the flush. In the other round the flush meets it still unapplied.
    for (const QString &way : {QStringLiteral("flush"), QStringLiteral("read first")}) {
        writeAll(path, before);
        IniSettingsStore replacing(path);
        replacing.replaceSection(QStringLiteral("Setting"), entries);
        if (way == QLatin1String("read first"))
            QCOMPARE(replacing.read(QStringLiteral("Setting"), QStringLiteral("Top0")),
                     QStringLiteral("900"));
        QVERIFY(replacing.flush());
        QCOMPARE(readAll(path), after);
    }
}

// Between flushes the store reads the file with every change made since
// applied, in order.
void StoreTest::changesShowBeforeTheFlush_data()
{
    QTest::addColumn<QStringList>("steps"); // "save K V", "delete K", "clear", "replace K=V...": in [S]
    QTest::addColumn<QStringList>("reads"); // "K=V" or "K" for absent
    QTest::addColumn<bool>("lastResult");   // what the last step returned
    QTest::newRow("a saved key") << QStringList{"save A new"} << QStringList{"A=new", "B=file"} << true;
    QTest::newRow("saved twice") << QStringList{"save A one", "save A two"} << QStringList{"A=two"} << true;
    QTest::newRow("saved, then deleted")
        << QStringList{"save C new", "delete C"} << QStringList{"C", "A=file"} << true;
    // The result tells whether something was there to delete, and the first delete counts although
    // it is not yet in the file.
    QTest::newRow("deleted, then deleted again")
        << QStringList{"delete A", "delete A"} << QStringList{"A"} << false;
    // Clearing takes the saved B as well as the file's keys; only what is saved afterwards shows.
    QTest::newRow("cleared, then saved")
        << QStringList{"save B gone", "clear", "save A new"} << QStringList{"A=new", "B"} << true;
    QTest::newRow("cleared twice") << QStringList{"clear", "clear"} << QStringList{"A", "B"} << false;
    // The second clear returns true because A was saved in between, though only in memory.
    QTest::newRow("saved into a cleared section, then cleared")
        << QStringList{"clear", "save A new", "clear"} << QStringList{"A"} << true;
    QTest::newRow("replaced") << QStringList{"replace A=new C=new"} << QStringList{"A=new", "B", "C=new"}
                              << true;
    // The last entry for a name wins on reading, as it does for two lines in a file.
    QTest::newRow("replaced, a key named twice")
        << QStringList{"replace A=one B=x A=two"} << QStringList{"A=two", "B=x"} << true;
    // The replacement drops C, which was only saved in memory, together with the file's B.
    QTest::newRow("saved, then replaced")
        << QStringList{"save C new", "replace A=x"} << QStringList{"A=x", "B", "C"} << true;
    QTest::newRow("replaced, then saved")
        << QStringList{"replace A=x", "save B new"} << QStringList{"A=x", "B=new"} << true;
}

void StoreTest::changesShowBeforeTheFlush()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, reads);
    QFETCH(bool, lastResult);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    writeAll(path, "[S]\nA=file\nB=file\n");
    const QString section = QStringLiteral("S");
    IniSettingsStore store(path);
    bool result = false;
    for (const QString &step : std::as_const(steps)) {
        const QStringList word = step.split(QLatin1Char(' '));
        if (word[0] == QLatin1String("save"))
            result = store.save(section, word[1], word[2]);
        else if (word[0] == QLatin1String("delete"))
            result = store.deleteKey(section, word[1]);
        else if (word[0] == QLatin1String("replace")) {
            QList<std::pair<QString, QString>> entries;
            // Only the first equals sign divides the entry: part 0 is the key and everything from
            // part 1 on is the value.
            for (const QString &entry : word.mid(1))
                entries.append({entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1)});
            store.replaceSection(section, entries);
            // The replacement's rows have no result to compare, so the value they expect is set
            // here.
            result = true;
        } else
            result = store.deleteSection(section);
    }
    QCOMPARE(result, lastResult);
    // A failed comparison leaves only this lambda; the test is still marked as failed.
    auto readsAsExpected = [&](const IniSettingsStore &reader) {
        for (const QString &read : std::as_const(reads)) {
            const QString key = read.section(QLatin1Char('='), 0, 0);
            const QString expected = read.contains(QLatin1Char('=')) ? read.section(QLatin1Char('='), 1)
                                                                     : QStringLiteral("<absent>");
            QCOMPARE(reader.read(section, key, QStringLiteral("<absent>")), expected);
        }
    };
    // The same expectations are read three times: with the changes pending, from the same object
    // after the flush, and from a new object that knows only the file.
    readsAsExpected(store);
    QVERIFY(store.flush());
    readsAsExpected(store);
    readsAsExpected(IniSettingsStore(path));
}

void StoreTest::flushKeepsWhatOthersWrote()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    IniSettingsStore store(path);
    // The store was opened while there was no file, so its own copy is empty. If the flush wrote
    // that copy, the section that appears in the next line would be lost.
    store.save(QStringLiteral("Recent"), QStringLiteral("1"), QStringLiteral("/mine.jpg"));
    writeAll(path, "[Other]\nk=theirs\n");
    QVERIFY(store.flush());
    QCOMPARE(readAll(path), QByteArray("[Other]\nk=theirs\n[Recent]\n1=/mine.jpg\n"));
    // After the flush the object also shows what the other writer added, without being opened
    // again.
    QCOMPARE(store.read(QStringLiteral("Other"), QStringLiteral("k")), QStringLiteral("theirs"));
}

void StoreTest::lockHeldElsewhere_data()
{
    QTest::addColumn<QString>("holder");
    // A folder cannot be opened as a lock file, so waiting would not help and the flush may fail
    // at once.
    QTest::newRow("a folder at the lock's place") << QStringLiteral("folder");
    QTest::newRow("a live writer's lock") << QStringLiteral("writer");
    // Earlier versions used it as Qt's lock file, which takes the same flock().
    QTest::newRow("an earlier version's live lock") << QStringLiteral("earlier");
}

void StoreTest::lockHeldElsewhere()
{
    QFETCH(QString, holder);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    const QString lockPath = path + QStringLiteral(".lock");
    writeAll(path, "[Setting]\nPosterCount=3\n");
    IniSettingsStore writer(path);
    // Creating the object takes no lock; only tryLock() does, so it has no effect in the other
    // rows.
    QLockFile earlier(lockPath);
    if (holder == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(lockPath));
    else if (holder == QLatin1String("writer"))
        writer.prepareFlush();
    else
        QVERIFY(earlier.tryLock(0));

    // The second argument is the longest wait for the lock, in milliseconds.
    IniSettingsStore store(path, 300);
    store.save(QStringLiteral("Setting"), QStringLiteral("PosterCount"), QStringLiteral("1"));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!store.flush());
    // With a live holder the flush has to use up its 300 ms before it gives up, because the lock
    // might be released in that time.
    QVERIFY2(timer.elapsed() >= 300 || holder == QLatin1String("folder"),
             qPrintable(QString::number(timer.elapsed())));
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY2(store.errorString().contains(path) && store.errorString().contains(QLatin1String("lock")),
             qPrintable(store.errorString()));
    // A live holder is named in the message.
    if (holder != QLatin1String("folder"))
        QVERIFY2(store.errorString().contains(
                     QStringLiteral("process %1").arg(QCoreApplication::applicationPid())),
                 qPrintable(store.errorString()));
    QCOMPARE(readAll(path), QByteArray("[Setting]\nPosterCount=3\n"));

    // Once the lock is free the change kept from the failed flush is written.
    if (holder == QLatin1String("folder"))
        QVERIFY(QDir().rmdir(lockPath));
    else if (holder == QLatin1String("writer"))
        QVERIFY(writer.flush());
    else
        earlier.unlock();
    // No key is saved again in between: a failed flush has to keep its changes for the next one.
    QVERIFY(store.flush());
    QCOMPARE(readAll(path), QByteArray("[Setting]\nPosterCount=1\n"));
    QVERIFY(!QFileInfo::exists(lockPath));
}

// Whatever a writer that ended without releasing its lock leaves at the
// lock's path is not a lock: the next flush takes it at once and removes it.
void StoreTest::lockLeftBehindIsTaken_data()
{
    QTest::addColumn<QByteArray>("left"); // written at the lock's path
    QTest::addColumn<bool>("killedHere"); // left by a writer killed while it held the lock
    QTest::newRow("empty: killed between making it and writing in it") << QByteArray() << false;
    // The number lies above the highest process number that Linux gives out, so no process can
    // have it.
    QTest::newRow("naming a process that is gone")
        << QByteArray("999999999\nQuillmereVeilpane\n" + QSysInfo::machineHostName().toUtf8() + "\n")
        << false;
    // After a reboot the PID may belong to a live process again, even this one.
    QTest::newRow("naming a live process that does not hold it")
        << QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
               QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() +
               '\n'
        << false;
    QTest::newRow("a writer killed while it held the lock") << QByteArray() << true;
}

void StoreTest::lockLeftBehindIsTaken()
{
    QFETCH(QByteArray, left);
    QFETCH(bool, killedHere);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    const QString lockPath = path + QStringLiteral(".lock");
    writeAll(path, "[Setting]\nPosterCount=3\n");
    if (killedHere) {
        // The child leaves through _exit, which runs no destructors: the writer's lock file stays
        // on disk, and the child does not delete the temporary folder the parent still uses. The
        // kernel drops the lock itself when the process ends.
        const pid_t child = ::fork();
        if (child == 0) {
            IniSettingsStore writer(path);
            writer.prepareFlush();
            ::_exit(QFileInfo::exists(lockPath) ? 0 : 1);
        }
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // The child reports 0 only if it saw the lock file, so a child that never took the lock
        // cannot pass for a killed writer.
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QVERIFY(QFileInfo::exists(lockPath));
    } else {
        writeAll(lockPath, left);
    }

    // A wait shorter than any that a stale lock requires.
    IniSettingsStore store(path, 300);
    store.save(QStringLiteral("Setting"), QStringLiteral("PosterCount"), QStringLiteral("1"));
    QVERIFY2(store.flush(), qPrintable(store.errorString()));
    QCOMPARE(readAll(path), QByteArray("[Setting]\nPosterCount=1\n"));
    // Hidden and system entries are listed too, so a leftover lock, a copy or a dangling link
    // beside the store would show.
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("s.ini")});
}

// With every file descriptor in use (a flood of connections), the flush
// fails at its first step, the lock. The message names that cause, not the
// disk, and the file is left as it was.
void StoreTest::noDescriptorLeftIsNamed()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    writeAll(path, "[Setting]\nPosterCount=3\n");
    IniSettingsStore store(path, 300);
    store.save(QStringLiteral("Setting"), QStringLiteral("PosterCount"), QStringLiteral("1"));
    {
        // The descriptors stay in use until the block ends. The checks after it need one
        // themselves to open the file.
        NoDescriptorsLeft none;
        // If the limit was not really reached, the failure expected next would not come from a
        // lack of descriptors.
        QVERIFY(none.exhausted());
        QVERIFY(!store.flush());
    }
    QVERIFY2(store.errorString().contains(QString::fromLocal8Bit(std::strerror(EMFILE))) &&
                 !store.errorString().contains(QLatin1String("disk")),
             qPrintable(store.errorString()));
    QCOMPARE(readAll(path), QByteArray("[Setting]\nPosterCount=3\n"));
    // The same object succeeds once descriptors are free again, with the change it kept.
    QVERIFY(store.flush());
    QCOMPARE(readAll(path), QByteArray("[Setting]\nPosterCount=1\n"));
}

// A value that cannot be written so that it reads back (half of a UTF-16
// surrogate pair has no UTF-8) is refused: the file is left as it was, with
// nothing beside it.
void StoreTest::whatWouldNotReadBackIsNotWritten_data()
{
    QTest::addColumn<bool>("wholeSection");
    QTest::newRow("a key saved") << false;
    QTest::newRow("a section replaced") << true;
}

void StoreTest::whatWouldNotReadBackIsNotWritten()
{
    QFETCH(bool, wholeSection);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    writeAll(path, "[S]\nA=file\n");
    IniSettingsStore store(path);
    // The length covers 3 characters, the lone first half of a pair and 5 more, 9 in all. The x
    // after the escape is no hex digit, so the escape ends where it should.
    const QString broken = QString::fromUtf16(u"/p/\xD83Dx.jpg", 9);
    // B is a good value and stands first; one bad entry must still keep the whole section from
    // being written.
    if (wholeSection)
        store.replaceSection(QStringLiteral("S"),
                             {{QStringLiteral("B"), QStringLiteral("b")}, {QStringLiteral("A"), broken}});
    else
        store.save(QStringLiteral("S"), QStringLiteral("A"), broken);
    QVERIFY(!store.flush());
    QVERIFY2(store.errorString().contains(QLatin1String("damaged")), qPrintable(store.errorString()));
    QCOMPARE(readAll(path), QByteArray("[S]\nA=file\n"));
    // The refusal comes before the store is replaced, and the copy made for it must be gone along
    // with the lock.
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("s.ini")});
}

void StoreTest::lockTakenAhead_data()
{
    QTest::addColumn<bool>("heldElsewhere");
    QTest::addColumn<bool>("change"); // made after the lock was taken
    QTest::newRow("a change") << false << true;
    QTest::newRow("nothing to write") << false << false;
    QTest::newRow("a live writer's lock") << true << true;
}

// A flush can take the lock in advance while the program waits for
// something else: other writers wait from then on, and the flush releases
// the lock.
void StoreTest::lockTakenAhead()
{
    QFETCH(bool, heldElsewhere);
    QFETCH(bool, change);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    const QString lockPath = path + QStringLiteral(".lock");
    writeAll(path, "[S]\nA=file\n");
    IniSettingsStore other(path);
    if (heldElsewhere)
        other.prepareFlush();

    IniSettingsStore store(path, 300);
    // When another writer holds the lock, this call uses up the 300 ms and ends without it; there
    // is no result to look at, and the flush reports the failure.
    store.prepareFlush();
    // A second lock object in this process is refused as well, which shows that prepareFlush()
    // really holds the lock before anything is saved.
    if (!heldElsewhere)
        QCOMPARE(FileLock(lockPath).lock(), FileLock::Result::HeldElsewhere);
    if (change)
        store.save(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("new"));
    // The flush does not wait for the lock a second time.
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(store.flush(), !heldElsewhere);
    // The bound is below the 300 ms wait, so a flush that waited in full again would miss it.
    QVERIFY2(timer.elapsed() < 200, qPrintable(QString::number(timer.elapsed())));
    // With nothing to write, the flush succeeds and leaves the bytes alone, but it still has to
    // give up the lock, as the last check shows.
    QCOMPARE(readAll(path), QByteArray(change && !heldElsewhere ? "[S]\nA=new\n" : "[S]\nA=file\n"));
    if (heldElsewhere) {
        QVERIFY2(store.errorString().contains(QLatin1String("lock")), qPrintable(store.errorString()));
        QVERIFY(other.flush());
        // The failed attempt does not stick: this flush tries for the lock anew and writes the
        // change that was kept.
        QVERIFY(store.flush());
        QCOMPARE(readAll(path), QByteArray("[S]\nA=new\n"));
    }
    QVERIFY(!QFileInfo::exists(lockPath));
}

// Writers in many processes at once, each waiting for the others: a writer
// that releases the lock removes its file while others wait on it, and no two
// ever hold it together, so every key each of them saved is in the file.
void StoreTest::writersAtOnceLoseNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    constexpr int Writers = 6;
    constexpr int Flushes = 25;
    QList<pid_t> children;
    for (int w = 0; w < Writers; ++w) {
        const pid_t child = ::fork();
        if (child == 0) {
            // The long wait lets a writer queue behind the five others; with a short one it could
            // fail just from being unlucky.
            IniSettingsStore store(path, 20000);
            bool saved = true;
            for (int i = 0; i < Flushes && saved; ++i) {
                // Each writer has its own section and a new key per flush, so a writer that put
                // back an outdated copy would leave a gap in W0 to W5, keys 0 to 24.
                store.save(QStringLiteral("W%1").arg(w), QString::number(i), QStringLiteral("x"));
                saved = store.flush();
            }
            // The child passes its outcome on through its exit code and prints the reason itself,
            // since the parent cannot see its error text.
            if (!saved)
                std::fprintf(stderr, "writer %d: %s\n", w, qPrintable(store.errorString()));
            ::_exit(saved ? 0 : 1);
        }
        QVERIFY(child > 0);
        children.append(child);
    }
    // All the children have to end before the file is read, or keys still to be written would
    // count as lost.
    for (const pid_t child : children) {
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const IniSettingsStore written(path);
    for (int w = 0; w < Writers; ++w) {
        for (int i = 0; i < Flushes; ++i)
            QCOMPARE(written.read(QStringLiteral("W%1").arg(w), QString::number(i)), QStringLiteral("x"));
    }
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("s.ini")});
}

void StoreTest::filesBesideTheStoreSurvive()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quillmere Veilpane.ini"));
    // Some names come close to the store's own .lock, such as .lock2. Clearing by pattern or by
    // prefix would take these files of the user's along.
    const QStringList beside{QStringLiteral(".backup"), QStringLiteral(".2024Q1"), QStringLiteral(".before"),
                             QStringLiteral(".bak"), QStringLiteral(".lock2")};
    for (const QString &suffix : beside)
        writeAll(path + suffix, "mine");
    IniSettingsStore store(path);
    store.save(QStringLiteral("Setting"), QStringLiteral("PosterCount"), QStringLiteral("1"));
    QVERIFY(store.flush());
    for (const QString &suffix : beside)
        QVERIFY2(QFile::exists(path + suffix), qPrintable(suffix));
}

// A write killed after creating its new copy leaves it beside the store,
// under the one name the store's writer uses. The next flush removes it,
// whatever is there, without touching the target of a link there.
void StoreTest::whatAKilledWriteLeftIsCleared_data()
{
    QTest::addColumn<QString>("left");
    QTest::newRow("a copy") << QStringLiteral("copy");
    QTest::newRow("a link to a file of the user's") << QStringLiteral("link");
    // Killed while taking over a stale lock: Qt's lock file leaves behind the
    // takeover's own lock, which no later writer runs into.
    QTest::newRow("the lock of a stale lock's takeover") << QStringLiteral("takeover");
}

void StoreTest::whatAKilledWriteLeftIsCleared()
{
    QFETCH(QString, left);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quillmere Veilpane.ini"));
    // The two leftovers have different names: .new is the new copy of the store, .lock.rmlock
    // belongs to the takeover of a stale lock.
    const QString copy =
        path + (left == QLatin1String("takeover") ? QStringLiteral(".lock.rmlock") : QStringLiteral(".new"));
    const QString mine = dir.filePath(QStringLiteral("mine.txt"));
    writeAll(path, "[Setting]\nPosterCount=3\n");
    writeAll(mine, "mine");
    if (left == QLatin1String("copy")) {
        writeAll(copy, "[Setting]\nPosterCount=2\n");
    } else if (left == QLatin1String("link")) {
        // The link stands at the copy's place and points to the user's file. Writing through it
        // would overwrite that file instead of making a new copy.
        QVERIFY(QFile::link(mine, copy));
    } else {
        // Taken by a process that then dies without releasing it.
        const pid_t child = ::fork();
        // The child ends without destructors, so the lock file it took stays on disk with no live
        // process behind it.
        if (child == 0) {
            QLockFile takeover(copy);
            ::_exit(takeover.tryLock(0) ? 0 : 1);
        }
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QVERIFY(QFile::exists(copy));
    }

    IniSettingsStore store(path);
    store.save(QStringLiteral("Setting"), QStringLiteral("PosterCount"), QStringLiteral("1"));
    QVERIFY2(store.flush(), qPrintable(store.errorString()));
    QCOMPARE(readAll(path), QByteArray("[Setting]\nPosterCount=1\n"));
    // exists() follows links and would miss a dangling one, so the link itself is checked for as
    // well.
    QVERIFY(!QFileInfo(copy).exists() && !QFileInfo(copy).isSymLink());
    QCOMPARE(readAll(mine), QByteArray("mine"));
}

void StoreTest::modes()
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("new.ini"));
    const QString old = dir.filePath(QStringLiteral("old.ini"));
    writeAll(old, "[Setting]\n");
    // Read and write for the owner and read for the others, which is wider than what a new store
    // gets, so a kept mode and a fresh one can be told apart.
    const auto shared =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QVERIFY(QFile::setPermissions(old, shared));
    for (const QString &path : {fresh, old}) {
        IniSettingsStore store(path);
        store.save(QStringLiteral("Setting"), QStringLiteral("PosterCount"), QStringLiteral("1"));
        QVERIFY(store.flush());
    }
    // Qt also reports the rights of the current user in flags of their own; the mask leaves just
    // the nine for owner, group and others.
    const auto mask = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFileInfo(fresh).permissions() & mask, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The flush puts a new copy in the old file's place, so the old mode has to be carried over to
    // it.
    QCOMPARE(QFileInfo(old).permissions() & mask, shared);
}

// A new user has no configuration folder yet (~/.config): the first save
// creates it, readable by the user only, as the XDG base directory rules ask.
void StoreTest::missingFolderIsMade()
{
    QTemporaryDir dir;
    // Two levels are missing, home and .config, so making only the last folder would fail.
    const QString folder = dir.filePath(QStringLiteral("home/.config"));
    const QString path = folder + QStringLiteral("/store.ini");
    IniSettingsStore store(path);
    // A folder that does not exist yet is no error on loading: the store simply starts empty.
    QVERIFY(store.loadError().isEmpty());
    store.save(QStringLiteral("Setting"), QStringLiteral("PosterCount"), QStringLiteral("1"));
    QVERIFY2(store.flush(), qPrintable(store.errorString()));
    QCOMPARE(IniSettingsStore(path).read(QStringLiteral("Setting"), QStringLiteral("PosterCount")),
             QStringLiteral("1"));
    const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                     QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                     QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The execute right is needed too, because without it the owner could not reach the files in
    // the folder.
    QCOMPARE(QFileInfo(folder).permissions() & all,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void StoreTest::unreadableStoreIsNotOverwritten_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a folder") << QStringLiteral("folder");
    // Opening a FIFO for reading normally blocks until a writer comes, so the store must not
    // simply open whatever stands at its path.
    QTest::newRow("a FIFO") << QStringLiteral("fifo");
    // The link points to itself, so no target can be reached through it, yet the entry exists.
    QTest::newRow("a symbolic link loop") << QStringLiteral("loop");
    // This one loads as usual and only the flush has to refuse. The folder is writable, so
    // replacing the file would work despite its mode.
    QTest::newRow("read-only") << QStringLiteral("read-only");
}

void StoreTest::unreadableStoreIsNotOverwritten()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {path}), 0);
    } else if (kind == QLatin1String("loop")) {
        QVERIFY(QFile::link(path, path));
    } else {
        writeAll(path, "[Setting]\nPosterCount=2\n");
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
    }
    const QFileInfo before(path);
    IniSettingsStore store(path);
    // Where nothing can be read the caller's default 1 comes back; the read-only file still gives
    // its 2.
    QCOMPARE(store.read(QStringLiteral("Setting"), QStringLiteral("PosterCount"), QStringLiteral("1")),
             kind == QLatin1String("read-only") ? QStringLiteral("2") : QStringLiteral("1"));
    QCOMPARE(store.loadError().isEmpty(), kind == QLatin1String("read-only"));
    store.save(QStringLiteral("Setting"), QStringLiteral("PosterCount"), QStringLiteral("5"));
    QVERIFY(!store.flush());
    QVERIFY2(store.errorString().startsWith(path), qPrintable(store.errorString()));
    const QFileInfo after(path);
    // The entry must have kept its kind and size: a flush that renamed a new file over it would
    // turn the link or the FIFO into a plain file.
    QCOMPARE(after.isDir(), before.isDir());
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.size(), before.size());
}

// The store needs no windows, so the tests run with a core application and without a display.
QTEST_GUILESS_MAIN(StoreTest)
#include "tst_store.moc"
