// The settings store and the conversions of stored values.
#include "settings/IniSettingsStore.h"
#include "settings/PosterRecord.h"
#include "settings/StoreLayout.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace qv;

// Lets a PosterRecord be a column of the data tables: QTest::addColumn and QFETCH carry each cell
// by its metatype, so a type of the program has to be declared before it can be used there.
Q_DECLARE_METATYPE(qv::PosterRecord)

Q_DECLARE_METATYPE(std::optional<int>)

class SettingsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void storeOperations();
    // Qt Test calls the slot with the _data suffix first and then runs the test of the same name
    // once for each row it added. The two names must stay paired, or the rows are not used.
    void valuesReadBackExactly_data();
    void valuesReadBackExactly();
    void keyNames();
    void posterCount_data();
    void posterCount();
    void opacityAndPlacement_data();
    void opacityAndPlacement();
    void positions_data();
    void positions();
    void recordRoundTrip_data();
    void recordRoundTrip();
    void recordFromRawFile_data();
    void recordFromRawFile();
};

void SettingsTest::storeOperations()
{
    // The directory and all it holds are removed when the test returns. The path in it names no
    // file yet, which the first checks rely on.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    IniSettingsStore store(path);
    QCOMPARE(store.read(QStringLiteral("Setting"), QStringLiteral("PosterCount"), QStringLiteral("1")),
             QStringLiteral("1"));
    QCOMPARE(store.read(QStringLiteral("Recent"), QStringLiteral("1")), QString());
    QVERIFY(!QFile::exists(path)); // reading creates nothing
    // The return value tells whether there was something to delete, so a section that was never
    // written gives false.
    QVERIFY(!store.deleteSection(QStringLiteral("Setting")));

    store.save(QStringLiteral("Setting"), QStringLiteral("Top0"), QStringLiteral("900"));
    store.save(QStringLiteral("Recent"), QStringLiteral("1"), QStringLiteral("/a.jpg"));
    QVERIFY(store.flush());
    // A second store on the same path while the first is still alive: the value can only come from
    // the file, so this shows that flush() has written it and not merely kept it in memory.
    IniSettingsStore reread(path);
    QCOMPARE(reread.read(QStringLiteral("Setting"), QStringLiteral("Top0")), QStringLiteral("900"));

    QVERIFY(store.deleteKey(QStringLiteral("Recent"), QStringLiteral("1")));
    // The same key a second time gives false, as the line before has already removed it.
    QVERIFY(!store.deleteKey(QStringLiteral("Recent"), QStringLiteral("1")));
    QVERIFY(store.deleteSection(QStringLiteral("Setting")));
    // After the section is gone its keys read as if never written: the caller's default 10 comes
    // back, not the 900 saved above.
    QCOMPARE(store.read(QStringLiteral("Setting"), QStringLiteral("Top0"), QStringLiteral("10")),
             QStringLiteral("10"));
    QVERIFY(store.flush());
    // Reads the file as raw bytes, without the store, because a read through the store could not
    // tell an empty section from an absent one.
    const QByteArray file = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The header has to go as well as the keys under it.
    QVERIFY(!file.contains("[Setting]"));
}

void SettingsTest::valuesReadBackExactly_data()
{
    // Each row holds characters that have a meaning in INI files, such as separators, escapes,
    // comment signs and blanks at the ends, which are lost unless the store protects them. The
    // double backslashes are C++ escapes; the value has single ones.
    QTest::addColumn<QString>("value");
    QTest::newRow("japanese") << QStringLiteral("/home/u/写真/ポスター.jpg");
    QTest::newRow("commas") << QStringLiteral("/tmp/a,b,c.jpg");
    QTest::newRow("backslashes") << QStringLiteral("C:\\pics\\x.bmp");
    QTest::newRow("ampersand and spaces") << QStringLiteral(" /tmp/R&D notes.jpg ");
    QTest::newRow("equals and semicolon") << QStringLiteral("/tmp/a=b;c#d.jpg");
    QTest::newRow("at sign first") << QStringLiteral("@Variant(x)");
    // An empty value is still a stored value. The test reads with the default "default", so a key
    // dropped on saving would show up as that word.
    QTest::newRow("empty") << QString();
}

void SettingsTest::valuesReadBackExactly()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    {
        // The writing store is gone before the reading one is made, so the value has to pass
        // through the file.
        IniSettingsStore store(path);
        store.save(QStringLiteral("Recent"), QStringLiteral("1"), value);
        QVERIFY(store.flush());
    }
    IniSettingsStore store(path);
    QCOMPARE(store.read(QStringLiteral("Recent"), QStringLiteral("1"), QStringLiteral("default")), value);
}

// The names a poster's keys have in every store written so far, in the order
// the quit writes them.
void SettingsTest::keyNames()
{
    QList<std::pair<QString, QString>> entries;
    QList<std::pair<QString, QString>> viewEntries;
    // The number is appended to each key name. The record's own values go to the first list and
    // the view's to the second, matching the Setting and View sections of the file.
    PosterRecord().appendEntries(entries, viewEntries, 254);
    QStringList keys;
    for (const auto &entry : std::as_const(entries))
        keys << entry.first;
    // The lists are compared whole, so a renamed key, an extra key or a changed order fails. A
    // renamed key would make the values in existing stores unreadable.
    QCOMPARE(keys, (QStringList{"LastPicture254", "BlendFunction254", "Top254", "Left254", "ZPosition254"}));
    QCOMPARE(viewEntries, (QList<std::pair<QString, QString>>{
                              {"Zoom254", "100"}, {"Turn254", "1"}, {"ClickThrough254", "0"}}));
    // The number follows the name directly, without padding or a separator: Top and 12 give Top12.
    QCOMPARE(store::posterKey(store::settingKey(store::SettingField::Top).name, 12), QStringLiteral("Top12"));
}

void SettingsTest::posterCount_data()
{
    // The rows fix the rule: the last index, count minus one, is rounded half to even, one is
    // added again, and the result is kept within 0 to 256. Text without a usable number gives one
    // poster.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("3") << QStringLiteral("3") << 3;
    QTest::newRow("1") << QStringLiteral("1") << 1;
    QTest::newRow("0") << QStringLiteral("0") << 0;
    QTest::newRow("negative") << QStringLiteral("-4") << 0;
    // Rounding the count itself would give 2 here. Going by the last index, 1.5 - 1 = 0.5 rounds
    // to 0, and 0 + 1 = 1.
    QTest::newRow("1.5: the last index 0.5 rounds to even 0") << QStringLiteral("1.5") << 1;
    QTest::newRow("2.5: the last index 1.5 rounds to even 2") << QStringLiteral("2.5") << 3;
    QTest::newRow("256 fills the table") << QStringLiteral("256") << 256;
    QTest::newRow("above 256 is capped") << QStringLiteral("300") << 256;
    // A value cut to 16 bits would change its sign: 40000 would become -25536 and restore no
    // poster. The next row guards the other direction, where -40000 would become 25536 and fill
    // the table.
    QTest::newRow("beyond 16 bits fills the table") << QStringLiteral("40000") << 256;
    QTest::newRow("far below zero restores none") << QStringLiteral("-40000") << 0;
    QTest::newRow("not a number: one") << QStringLiteral("three") << 1;
    QTest::newRow("empty: one") << QString() << 1;
    // Number parsers commonly accept "nan" and "inf" as floating-point values, yet neither can be
    // a count, so they are treated like text.
    QTest::newRow("nan: one") << QStringLiteral("nan") << 1;
    QTest::newRow("infinite: one") << QStringLiteral("inf") << 1;
}

void SettingsTest::posterCount()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(store::readPosterCount(text), count);
}

void SettingsTest::opacityAndPlacement_data()
{
    // One text is read with two value types. Both take whole numbers from 0 to 255 and differ in
    // the default used for anything else, 235 for the opacity and 2 for the placement.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("opacity");
    QTest::addColumn<int>("placement");
    // 235 passes as a placement here, since reading a number checks only its range. Whether it
    // names a placement is decided when the record is read, as the raw file rows show.
    QTest::newRow("235") << QStringLiteral("235") << 235 << 235;
    QTest::newRow("0") << QStringLiteral("0") << 0 << 0;
    QTest::newRow("255") << QStringLiteral("255") << 255 << 255;
    // Out of range means the default, not the nearest limit: 256 gives 235 and not 255.
    QTest::newRow("256: the defaults") << QStringLiteral("256") << 235 << 2;
    QTest::newRow("-1: the defaults") << QStringLiteral("-1") << 235 << 2;
    QTest::newRow("12.5 to even") << QStringLiteral("12.5") << 12 << 12;
    // Rounding comes before the range check. Checked first, -0.4 would be below zero and give the
    // defaults.
    QTest::newRow("-0.4 rounds to 0") << QStringLiteral("-0.4") << 0 << 0;
    QTest::newRow("text: the defaults") << QStringLiteral("opaque") << 235 << 2;
    QTest::newRow("huge: the defaults") << QStringLiteral("1e300") << 235 << 2;
}

void SettingsTest::opacityAndPlacement()
{
    QFETCH(QString, text);
    QFETCH(int, opacity);
    QFETCH(int, placement);
    QCOMPARE(store::readNumber(text, store::settingKey(store::SettingField::Opacity).value), float(opacity));
    QCOMPARE(store::readNumber(text, store::settingKey(store::SettingField::Placement).value),
             float(placement));
}

void SettingsTest::positions_data()
{
    // Positions are floats written with up to seven significant digits. Whole numbers below 2^24 =
    // 16,777,216 are exact in a float, so the seven-digit rows lose nothing.
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("900") << 900.0f << QStringLiteral("900");
    QTest::newRow("-300") << -300.0f << QStringLiteral("-300");
    QTest::newRow("10") << 10.0f << QStringLiteral("10");
    QTest::newRow("fraction") << 10.5f << QStringLiteral("10.5");
    QTest::newRow("seven digits") << 1234567.0f << QStringLiteral("1234567");
    QTest::newRow("0") << 0.0f << QStringLiteral("0");
    // The sign of zero is dropped in the text. Reading it back still passes, because 0.0f and
    // -0.0f compare equal.
    QTest::newRow("minus 0") << -0.0f << QStringLiteral("0");
    QTest::newRow("largest whole number in full") << 9999999.0f << QStringLiteral("9999999");
    // From eight digits on the text changes to an exponent: 9999999 is written in full, 10000000
    // as 1E+07. Both forms must read back.
    QTest::newRow("ten million") << 1e7f << QStringLiteral("1E+07");
    QTest::newRow("far left") << -2500000.0f << QStringLiteral("-2500000");
    QTest::newRow("small fraction") << 0.25f << QStringLiteral("0.25");
}

void SettingsTest::positions()
{
    QFETCH(float, value);
    QFETCH(QString, text);
    const store::ValueType &type = store::settingKey(store::SettingField::Top).value;
    QCOMPARE(store::numberText(value, type), text);
    QCOMPARE(store::readNumber(text, type), value);
    // 1e39 is a valid number but above the largest float, about 3.4e38, so it gives the default 10
    // just as text does.
    QCOMPARE(store::readNumber(QStringLiteral("1e39"), type), 10.0f);
    QCOMPARE(store::readNumber(QStringLiteral("left"), type), 10.0f);
}

void SettingsTest::recordRoundTrip_data()
{
    QTest::addColumn<PosterRecord>("record");
    QTest::addColumn<int>("number");
    QTest::newRow("the defaults") << PosterRecord{} << 0;
    // The fields stand in the order picture, opacity, top, left, placement, view. Top comes before
    // left, so this poster is at top 1500.5 and left -300.
    QTest::newRow("a picture on top") << PosterRecord{QStringLiteral("/home/u/写真/a,b \"c\".jpg"),
                                                      128,
                                                      1500.5f,
                                                      -300.0f,
                                                      Placement::OnTop,
                                                      {}}
                                      << 3;
    // 800 is the largest zoom accepted and 5, in the next row, the smallest; 801 and 4 read as 100
    // in the raw file rows. Tag 8 is likewise the last valid turn.
    QTest::newRow("opaque on the desktop")
        << PosterRecord{QStringLiteral("C:\\pics\\x.bmp"),   255, 0.0f, 1234567.0f, Placement::OnDesktop,
                        {800, Orientation::fromTag(8), true}}
        << 254;
    QTest::newRow("transparent, free, zoomed out and mirrored")
        << PosterRecord{QStringLiteral("@x"),
                        0,
                        10.25f,
                        7.0f,
                        Placement::Free,
                        {5, Orientation::fromTag(2), false}}
        << 10;
    QTest::newRow("a zoom off the steps, turned")
        << PosterRecord{QString(), 235, 10.0f, 10.0f, Placement::Free, {27, Orientation::fromTag(6), true}}
        << 0;
}

// What a quit writes, the next start reads, through the file.
void SettingsTest::recordRoundTrip()
{
    QFETCH(PosterRecord, record);
    QFETCH(int, number);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("store.ini"));
    {
        IniSettingsStore store(path);
        // Saves a single poster under its own number, which need not be 0, so the keys in the file
        // start at that number.
        StoredPosters({{number, record}}).save(store);
        QVERIFY(store.flush());
    }
    const IniSettingsStore again(path);
    QCOMPARE(PosterRecord::read(again, number), record);
    // Another number reads the defaults.
    QCOMPARE(PosterRecord::read(again, number + 1), PosterRecord{});
}

void SettingsTest::recordFromRawFile_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QByteArray>("viewLines");
    QTest::addColumn<PosterRecord>("record");
    const PosterView shown;
    QTest::newRow("as written")
        << QByteArray("LastPicture0=/pics/a.jpg\nBlendFunction0=99\nTop0=750\nLeft0=1500\nZPosition0=1\n")
        << QByteArray("Zoom0=50\nTurn0=6\nClickThrough0=1\n")
        << PosterRecord{QStringLiteral("/pics/a.jpg"),
                        99,
                        750.0f,
                        1500.0f,
                        Placement::OnDesktop,
                        PosterView{50, Orientation::fromTag(6), true}};
    // Written by hand or by another program: a path with a comma and no
    // quotes reads as Qt's settings class reads it, a list, kept as its text.
    QTest::newRow("a comma without quotes")
        << QByteArray("LastPicture0=/pics/a,b.jpg\n") << QByteArray()
        << PosterRecord{QStringLiteral("/pics/a,b.jpg"), 235, 10.0f, 10.0f, Placement::Free, shown};
    QTest::newRow("a comma in quotes")
        << QByteArray("LastPicture0=\"/pics/a,b.jpg\"\n") << QByteArray()
        << PosterRecord{QStringLiteral("/pics/a,b.jpg"), 235, 10.0f, 10.0f, Placement::Free, shown};
    // 3 is within 0 to 255 but names no placement, so it becomes Free. The opacity is text and the
    // position overflows, so all three lines end in the defaults of PosterRecord{}.
    QTest::newRow("a placement that names none is free")
        << QByteArray("ZPosition0=3\nBlendFunction0=x\nTop0=1e39\n") << QByteArray() << PosterRecord{};
    // Quotes keep the blank in " 15" as part of the value, so the conversion to a number has to
    // skip it, not only the reading of the line.
    QTest::newRow("blanks around numbers")
        << QByteArray("BlendFunction0= 40 \nTop0=\" 15\"\n") << QByteArray("Zoom0= 75 \n")
        << PosterRecord{QString(), 40, 15.0f, 10.0f, Placement::Free, PosterView{75, Orientation(), false}};
    // Out of range or not a number: 100 %, no turn, no click-through.
    QTest::newRow("view values out of range")
        << QByteArray() << QByteArray("Zoom0=801\nTurn0=9\nClickThrough0=2\n") << PosterRecord{};
    QTest::newRow("view values below range")
        << QByteArray() << QByteArray("Zoom0=4\nTurn0=0\nClickThrough0=-1\n") << PosterRecord{};
    QTest::newRow("view values that are no numbers")
        << QByteArray() << QByteArray("Zoom0=big\nTurn0=\nClickThrough0=yes\n") << PosterRecord{};
    // 33.5 lies midway and becomes 34, 7.4 becomes 7, so fractions are rounded and not rejected.
    QTest::newRow("a zoom rounded to the nearest percent")
        << QByteArray() << QByteArray("Zoom0=33.5\nTurn0=7.4\n")
        << PosterRecord{
               QString(), 235, 10.0f, 10.0f, Placement::Free, PosterView{34, Orientation::fromTag(7), false}};
    // Only the View section is read: the same keys in other sections are ignored.
    QTest::newRow("view keys in the Setting section")
        << QByteArray("Zoom0=50\nTurn0=6\n") << QByteArray() << PosterRecord{};
}

void SettingsTest::recordFromRawFile()
{
    QFETCH(QByteArray, lines);
    QFETCH(QByteArray, viewLines);
    QFETCH(PosterRecord, record);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("store.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Each line in a row ends with a newline; without it the [View] header would be joined to the
    // last Setting line.
    file.write("[Setting]\n" + lines + "[View]\n" + viewLines);
    // QFile buffers what is written, so the file must be closed before the store reads it.
    file.close();
    QCOMPARE(PosterRecord::read(IniSettingsStore(path), 0), record);
}

// The tests need no window, so a QCoreApplication is enough and they run without a display.
QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
