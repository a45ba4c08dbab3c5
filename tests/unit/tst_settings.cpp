// The settings store and the conversions of stored values.
#include "settings/IniSettingsStore.h"
#include "settings/SettingsLayout.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace qv;

Q_DECLARE_METATYPE(std::optional<int>)

class SettingsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void storeOperations();
    void valuesReadBackExactly_data();
    void valuesReadBackExactly();
    void keyNames();
    void posterCount_data();
    void posterCount();
    void alphaAndPlacement_data();
    void alphaAndPlacement();
    void positions_data();
    void positions();
};

void SettingsTest::storeOperations()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    IniSettingsStore store(path);
    QCOMPARE(store.read(QStringLiteral("Setting"), QStringLiteral("PosterCount"), QStringLiteral("1")),
             QStringLiteral("1"));
    QCOMPARE(store.read(QStringLiteral("Recent"), QStringLiteral("1")), QString());
    QVERIFY(!QFile::exists(path)); // reading creates nothing
    QVERIFY(!store.deleteSection(QStringLiteral("Setting")));

    store.save(QStringLiteral("Setting"), QStringLiteral("Top0"), QStringLiteral("900"));
    store.save(QStringLiteral("Recent"), QStringLiteral("1"), QStringLiteral("/a.jpg"));
    QVERIFY(store.flush());
    IniSettingsStore reread(path);
    QCOMPARE(reread.read(QStringLiteral("Setting"), QStringLiteral("Top0")), QStringLiteral("900"));

    QVERIFY(store.deleteKey(QStringLiteral("Recent"), QStringLiteral("1")));
    QVERIFY(!store.deleteKey(QStringLiteral("Recent"), QStringLiteral("1")));
    QVERIFY(store.deleteSection(QStringLiteral("Setting")));
    QCOMPARE(store.read(QStringLiteral("Setting"), QStringLiteral("Top0"), QStringLiteral("10")),
             QStringLiteral("10"));
    QVERIFY(store.flush());
    const QByteArray file = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    QVERIFY(!file.contains("[Setting]"));
}

void SettingsTest::valuesReadBackExactly_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("japanese") << QStringLiteral("/home/u/写真/ポスター.jpg");
    QTest::newRow("commas") << QStringLiteral("/tmp/a,b,c.jpg");
    QTest::newRow("backslashes") << QStringLiteral("C:\\pics\\x.bmp");
    QTest::newRow("ampersand and spaces") << QStringLiteral(" /tmp/R&D notes.jpg ");
    QTest::newRow("equals and semicolon") << QStringLiteral("/tmp/a=b;c#d.jpg");
    QTest::newRow("at sign first") << QStringLiteral("@Variant(x)");
    QTest::newRow("empty") << QString();
}

void SettingsTest::valuesReadBackExactly()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    {
        IniSettingsStore store(path);
        store.save(QStringLiteral("Recent"), QStringLiteral("1"), value);
        QVERIFY(store.flush());
    }
    IniSettingsStore store(path);
    QCOMPARE(store.read(QStringLiteral("Recent"), QStringLiteral("1"), QStringLiteral("default")), value);
}

void SettingsTest::keyNames()
{
    using layout::PosterKey;
    QCOMPARE(layout::posterKey(PosterKey::LastPicture, 0), QStringLiteral("LastPicture0"));
    QCOMPARE(layout::posterKey(PosterKey::Top, 12), QStringLiteral("Top12"));
    QCOMPARE(layout::posterKey(PosterKey::ZPosition, 254), QStringLiteral("ZPosition254"));
    QCOMPARE(layout::posterKey(PosterKey::BlendFunction, 7), QStringLiteral("BlendFunction7"));
    QCOMPARE(layout::posterDefault(PosterKey::BlendFunction), QStringLiteral("235"));
    QCOMPARE(layout::posterDefault(PosterKey::ZPosition), QStringLiteral("2"));
}

void SettingsTest::posterCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<int>>("last");
    QTest::newRow("3") << QStringLiteral("3") << std::optional<int>(2);
    QTest::newRow("1") << QStringLiteral("1") << std::optional<int>(0);
    QTest::newRow("0") << QStringLiteral("0") << std::optional<int>(-1);
    QTest::newRow("negative") << QStringLiteral("-4") << std::optional<int>(-5);
    QTest::newRow("1.5 rounds to even 0") << QStringLiteral("1.5") << std::optional<int>(0);
    QTest::newRow("2.5 rounds to even 2") << QStringLiteral("2.5") << std::optional<int>(2);
    QTest::newRow("256 fills the table") << QStringLiteral("256") << std::optional<int>(255);
    QTest::newRow("above 256 is capped") << QStringLiteral("300") << std::optional<int>(255);
    QTest::newRow("beyond 16 bits fills the table") << QStringLiteral("40000") << std::optional<int>(255);
    QTest::newRow("far below zero restores none") << QStringLiteral("-40000") << std::optional<int>(-32768);
    QTest::newRow("not a number") << QStringLiteral("three") << std::optional<int>();
    QTest::newRow("empty") << QString() << std::optional<int>();
    QTest::newRow("nan") << QStringLiteral("nan") << std::optional<int>();
    QTest::newRow("infinite") << QStringLiteral("inf") << std::optional<int>();
}

void SettingsTest::posterCount()
{
    QFETCH(QString, text);
    QFETCH(std::optional<int>, last);
    const auto got = layout::lastPosterIndex(text);
    QCOMPARE(got.has_value(), last.has_value());
    if (last)
        QCOMPARE(int(*got), *last);
}

void SettingsTest::alphaAndPlacement_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<int>>("alpha");
    QTest::addColumn<std::optional<int>>("byte");
    QTest::newRow("235") << QStringLiteral("235") << std::optional<int>(235) << std::optional<int>(235);
    QTest::newRow("0") << QStringLiteral("0") << std::optional<int>(0) << std::optional<int>(0);
    QTest::newRow("255") << QStringLiteral("255") << std::optional<int>(255) << std::optional<int>(255);
    QTest::newRow("256") << QStringLiteral("256") << std::optional<int>() << std::optional<int>();
    QTest::newRow("-1") << QStringLiteral("-1") << std::optional<int>() << std::optional<int>();
    QTest::newRow("12.5 to even") << QStringLiteral("12.5") << std::optional<int>(12)
                                  << std::optional<int>(12);
    QTest::newRow("text") << QStringLiteral("opaque") << std::optional<int>() << std::optional<int>();
    QTest::newRow("huge") << QStringLiteral("1e300") << std::optional<int>() << std::optional<int>();
}

void SettingsTest::alphaAndPlacement()
{
    QFETCH(QString, text);
    QFETCH(std::optional<int>, alpha);
    QFETCH(std::optional<int>, byte);
    const auto a = layout::toAlpha(text);
    QCOMPARE(a.has_value(), alpha.has_value());
    if (alpha)
        QCOMPARE(int(*a), *alpha);
    const auto b = layout::toByte(text);
    QCOMPARE(b.has_value(), byte.has_value());
    if (byte)
        QCOMPARE(int(*b), *byte);
}

void SettingsTest::positions_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("900") << 900.0f << QStringLiteral("900");
    QTest::newRow("-300") << -300.0f << QStringLiteral("-300");
    QTest::newRow("10") << 10.0f << QStringLiteral("10");
    QTest::newRow("fraction") << 10.5f << QStringLiteral("10.5");
    QTest::newRow("seven digits") << 1234567.0f << QStringLiteral("1234567");
    QTest::newRow("0") << 0.0f << QStringLiteral("0");
}

void SettingsTest::positions()
{
    QFETCH(float, value);
    QFETCH(QString, text);
    QCOMPARE(layout::singleToText(value), text);
    QCOMPARE(layout::toSingle(text).value_or(-1.0f), value);
    QVERIFY(!layout::toSingle(QStringLiteral("1e39")));
    QVERIFY(!layout::toSingle(QStringLiteral("left")));
}

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
