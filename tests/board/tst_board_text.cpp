// Code page 932 and the line format: the bytes every file of the board is made of.
#include "board/Cp932.h"
#include "board/LineFormat.h"

#include <QTest>

using namespace kz;

class TestBoardText : public QObject {
    Q_OBJECT
private slots:
    void encodesLikeWindows_data();
    void encodesLikeWindows();
    void decodesLikeWindows();
    void refusesWhatCannotBeStored();
    void fieldCutNeverSplitsAPair();
    void writesItems_data();
    void writesItems();
    void readsFields();
    void storedFieldsAndEnteredTexts();
    void readsLineEndsAndLines();
    void readsNumbers_data();
    void readsNumbers();
};

void TestBoardText::encodesLikeWindows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    const auto row = [](const char *name, const QString &text, const char *hex) {
        QTest::newRow(name) << text << QByteArray::fromHex(hex);
    };
    row("wave dash", QString(QChar(0x301C)), "8160");
    row("fullwidth tilde", QString(QChar(0xFF5E)), "8160");
    row("double vertical line", QString(QChar(0x2016)), "8161");
    row("minus sign", QString(QChar(0x2212)), "817C");
    row("cent", QString(QChar(0x00A2)), "8191");
    row("pound", QString(QChar(0x00A3)), "8192");
    row("not", QString(QChar(0x00AC)), "81CA");
    row("em dash", QString(QChar(0x2014)), "815C");
    row("circled one", QStringLiteral("①"), "8740");
    row("kabushiki", QStringLiteral("㈱"), "878A");
    row("hashigo taka", QStringLiteral("髙"), "FBFC");
    row("hyo (trail 5C)", QStringLiteral("表"), "955C");
    row("half-width a", QStringLiteral("ｱ"), "B1");
    row("backslash", QStringLiteral("\\"), "5C");
    row("tilde", QStringLiteral("~"), "7E");
    row("mixed", QStringLiteral("A山田 1"), "418E52936320" "31");
}

void TestBoardText::encodesLikeWindows()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const cp932::EncodeResult r = cp932::encode(text);
    QVERIFY(r.ok());
    QCOMPARE(r.bytes.toHex(), bytes.toHex());
}

void TestBoardText::decodesLikeWindows()
{
    QCOMPARE(cp932::decode(QByteArray::fromHex("815F")), QString(QChar(0xFF3C)));
    QCOMPARE(cp932::decode(QByteArray::fromHex("8160")), QString(QChar(0xFF5E)));
    QCOMPARE(cp932::decode(QByteArray::fromHex("5C7E")), QStringLiteral("\\~"));
    QCOMPARE(cp932::decode(QByteArray::fromHex("955CB1")), QStringLiteral("表ｱ"));
    // A lead byte at the end, or before a byte that cannot follow it, is one replacement
    // character; the byte after it is read afresh.
    QCOMPARE(cp932::decode(QByteArray::fromHex("4195")), QStringLiteral("A\uFFFD"));
    QCOMPARE(cp932::decode(QByteArray::fromHex("952C41")), QStringLiteral("\uFFFD,A"));
}

void TestBoardText::refusesWhatCannotBeStored()
{
    const QString emoji = QStringLiteral("外出😀");
    const cp932::EncodeResult r = cp932::encode(emoji);
    QVERIFY(!r.ok());
    QVERIFY(r.bytes.isEmpty());
    QCOMPARE(*r.unencodable, char32_t(0x1F600));
    QCOMPARE(cp932::describe(0x1F600), QStringLiteral("U+1F600 「😀」"));
    QVERIFY(!cp932::canEncode(QStringLiteral("한")));
    QVERIFY(!cp932::encodeField(emoji, 30).ok());
    // The one message every refusal shows names the first character that cannot be stored.
    QVERIFY(cp932::unstorableReason(QStringLiteral("外出（１５時）")).isEmpty());
    QCOMPARE(cp932::unstorableReason(emoji + QStringLiteral("한")), cp932::unstorableMessage(0x1F600));
    QVERIFY(cp932::unstorableMessage(0x1F600).startsWith(cp932::describe(0x1F600)));

    LineWriter w;
    QVERIFY(w.text(QStringLiteral("ok")));
    QVERIFY(!w.text(emoji));
    QCOMPARE(w.bytes(), QByteArray("ok\r\n"));
    QCOMPARE(*w.unencodable(), char32_t(0x1F600));
}

void TestBoardText::fieldCutNeverSplitsAPair()
{
    QCOMPARE(cp932::encodeField(QStringLiteral("AB"), 5).bytes, QByteArray("AB   "));
    // 山田 is four bytes; in three the second character does not fit and becomes a blank.
    QCOMPARE(cp932::encodeField(QStringLiteral("山田"), 3).bytes.toHex(), QByteArray("8e5220"));
    QCOMPARE(cp932::encodeField(QStringLiteral("A山田"), 4).bytes.toHex(), QByteArray("418e5220"));
    QCOMPARE(cp932::encodeField(QStringLiteral("abcdef"), 4).bytes, QByteArray("abcd"));
}

void TestBoardText::writesItems_data()
{
    QTest::addColumn<int>("kind"); // 0 integer, 1 number, 2 text
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("integer 5") << 0 << 5.0 << QString() << QByteArray::fromHex("2035200D0A");
    QTest::newRow("integer -3") << 0 << -3.0 << QString() << QByteArray::fromHex("2D33200D0A");
    QTest::newRow("integer 0") << 0 << 0.0 << QString() << QByteArray::fromHex("2030200D0A");
    QTest::newRow("number 12.5") << 1 << 12.5 << QString() << QByteArray::fromHex("2031322E35200D0A");
    QTest::newRow("number 10") << 1 << 10.0 << QString() << QByteArray(" 10 \r\n");
    QTest::newRow("number -0.25") << 1 << -0.25 << QString() << QByteArray("-0.25 \r\n");
    QTest::newRow("number 1e20") << 1 << 1e20 << QString() << QByteArray(" 100000000000000000000 \r\n");
    QTest::newRow("text") << 2 << 0.0 << QStringLiteral("会議室 ") << QByteArray::fromHex("89EF8B638EBA200D0A");
    QTest::newRow("empty text") << 2 << 0.0 << QString() << QByteArray("\r\n");
}

void TestBoardText::writesItems()
{
    QFETCH(int, kind);
    QFETCH(double, value);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    LineWriter w;
    if (kind == 0) w.integer(qint64(value));
    if (kind == 1) w.number(value);
    if (kind == 2) QVERIFY(w.text(text));
    QCOMPARE(w.bytes().toHex(), bytes.toHex());
}

void TestBoardText::readsFields()
{
    // Leading blanks dropped, trailing blanks kept, comma splits, a quoted field ends at its
    // closing quote and the rest up to the comma is dropped, a blank-only line is one empty
    // field, a trail byte 5C or 7C is no delimiter, a lone lead byte at a field's end decodes
    // to one replacement character and does not swallow the comma after it.
    LineReader r(QByteArray("  abc  ,d e\r\n\"x,y\"zz,next\r\n   \r\n") + QByteArray::fromHex("955C817C2C41952C42")
                 + QByteArray("\r\n\"open, never closed\r\nlast"));
    const QStringList expected = {QStringLiteral("abc  "), QStringLiteral("d e"), QStringLiteral("x,y"),
                                  QStringLiteral("next"), QString(), QStringLiteral("表－"), QStringLiteral("A\uFFFD"),
                                  QStringLiteral("B"), QStringLiteral("open, never closed"), QStringLiteral("last")};
    const QList<int> lines = {1, 1, 2, 2, 3, 4, 4, 4, 5, 6};
    for (int i = 0; i < expected.size(); ++i) {
        QString field;
        QVERIFY2(r.readText(field), qPrintable(QString::number(i)));
        QCOMPARE(field, expected[i]);
        QCOMPARE(r.line(), lines[i]);
    }
    QVERIFY(r.atEnd());
    QString none = QStringLiteral("kept");
    QVERIFY(!r.readText(none));
    QCOMPARE(none, QStringLiteral("kept"));
    QVERIFY(!r.error().isEmpty());
}

void TestBoardText::storedFieldsAndEnteredTexts()
{
    // A field as it stands in the file, the form an untouched entry is written back in.
    LineReader r(QByteArray("  \"a,b\" x,c\r\n\"VIP\" visit\r\n"));
    QByteArray text, stored;
    QVERIFY(r.readTextBytes(text, &stored));
    QCOMPARE(text, QByteArray("a,b"));
    QCOMPARE(stored, QByteArray("  \"a,b\" x"));
    QVERIFY(r.readTextBytes(text, &stored));
    QCOMPARE(stored, QByteArray("c"));
    QVERIFY(r.readTextBytes(text, &stored));
    QCOMPARE(text, QByteArray("VIP"));
    QCOMPARE(stored, QByteArray("\"VIP\" visit"));

    // An entered text is stored so that it reads back as itself.
    const QList<QPair<QString, QString>> entered = {
        {QStringLiteral("\"VIP\" 来訪中"), QStringLiteral("＂VIP＂ 来訪中")},
        {QStringLiteral("  会議,3F "), QStringLiteral("会議.3F ")},
        {QStringLiteral("在席"), QStringLiteral("在席")},
    };
    for (const auto &[typed, storedForm] : entered) {
        QCOMPARE(storableText(typed), storedForm);
        LineWriter w;
        QVERIFY(w.text(storableText(typed)));
        LineReader back(w.bytes());
        QString read;
        QVERIFY(back.readText(read));
        QCOMPARE(read, storedForm);
    }
}

void TestBoardText::readsLineEndsAndLines()
{
    // CR alone, LF alone and CR LF each end one line; an empty line is an empty field.
    LineReader r(QByteArray("a\rb\nc\r\n\r\nd"));
    for (const char *want : {"a", "b", "c", "", "d"}) {
        QString field;
        QVERIFY(r.readText(field));
        QCOMPARE(field, QString::fromLatin1(want));
    }
    QCOMPARE(r.line(), 5);
    QString more;
    QVERIFY(!r.readText(more));
    QCOMPARE(r.line(), 5);

    // A quoted field may run over a line end.
    LineReader q(QByteArray("\"a\r\nb\"\r\nc\r\n"));
    QString f;
    QVERIFY(q.readText(f));
    QCOMPARE(f, QStringLiteral("a\r\nb"));
    QVERIFY(q.readText(f));
    QCOMPARE(f, QStringLiteral("c"));
    QCOMPARE(q.line(), 3);
}

void TestBoardText::readsNumbers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("numberOk");
    QTest::addColumn<double>("number");
    QTest::addColumn<bool>("integerOk");
    QTest::newRow("integer item") << QByteArray(" 5 \r\nnext") << true << 5.0 << true;
    QTest::newRow("negative") << QByteArray("-3 \r\n") << true << -3.0 << true;
    QTest::newRow("fraction") << QByteArray(" 12.5 \r\n") << true << 12.5 << false;
    QTest::newRow("empty field is 0") << QByteArray("\r\n") << true << 0.0 << true;
    QTest::newRow("blank-only is 0") << QByteArray("    ,") << true << 0.0 << true;
    QTest::newRow("comma ends it") << QByteArray("7,8") << true << 7.0 << true;
    QTest::newRow("out of int16") << QByteArray(" 40000 \r\n") << true << 40000.0 << false;
    QTest::newRow("min int16") << QByteArray("-32768\r\n") << true << -32768.0 << true;
    QTest::newRow("not a number") << QByteArray("abc\r\n") << false << 0.0 << false;
    QTest::newRow("number and text") << QByteArray("5 x\r\n") << false << 0.0 << false;
    QTest::newRow("end of file") << QByteArray() << false << 0.0 << false;
}

void TestBoardText::readsNumbers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, numberOk);
    QFETCH(double, number);
    QFETCH(bool, integerOk);
    LineReader asNumber(bytes);
    double d = -1;
    QCOMPARE(asNumber.readNumber(d), numberOk);
    if (numberOk) QCOMPARE(d, number);
    else QVERIFY(!asNumber.error().isEmpty());
    LineReader asInteger(bytes);
    qint16 i = -1;
    QCOMPARE(asInteger.readInteger(i), integerOk);
    if (integerOk) QCOMPARE(double(i), number);
    if (QTest::currentDataTag() == QByteArray("integer item")) {
        QString next;
        QVERIFY(asInteger.readText(next));
        QCOMPARE(next, QStringLiteral("next"));
        QCOMPARE(asInteger.line(), 2);
    }
}

QTEST_GUILESS_MAIN(TestBoardText)
#include "tst_board_text.moc"
