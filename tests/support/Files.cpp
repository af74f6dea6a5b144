/*
 * Builds and reads the board's files as raw bytes for tests. Text goes through code page 932 via
 * sjis. lines() joins items into CR LF lines, and integer() formats numbers as the board writes
 * them. personDat, listDat and parametrDat compose those pieces into whole files. The memo helpers
 * read and append fixed-size records of kz::MemoRecord::kSize bytes.
 */
#include "support/Files.h"

#include "board/Cp932.h"
#include "board/MemoFile.h"

#include <QFile>
#include <QTest>

namespace kztest {

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    // kMissing rather than an empty array, so a test can tell a missing file from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : kMissing;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failing QVERIFY2 or QCOMPARE returns from this helper only; the calling test goes on,
    // though it is marked failed.
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray sjis(const QString &text)
{
    const kz::cp932::EncodeResult encoded = kz::cp932::encode(text);
    // Text without a code page 932 form only warns; whatever bytes the encoder gave are still
    // returned.
    if (!encoded.ok()) qWarning("test text without a code page 932 form: %s", qPrintable(text));
    return encoded.bytes;
}

QByteArray lines(const QStringList &items)
{
    QByteArray out;
    for (const QString &item : items) out += sjis(item) + "\r\n";
    return out;
}

QString integer(int value)
{
    // A sign's place takes a blank for non-negative values: 5 gives " 5 ", -3 gives "-3 ".
    return (value < 0 ? QString() : QStringLiteral(" ")) + QString::number(value) + QLatin1Char(' ');
}

QByteArray personDat(const QList<Person> &persons)
{
    // The count comes first, then two lines per person, name then destination: two persons give
    // five lines.
    QStringList items{integer(int(persons.size()))};
    for (const Person &p : persons) items << p.first << p.second;
    return lines(items);
}

QByteArray personDat(const QStringList &names, const QStringList &places)
{
    QList<Person> persons;
    // places.value(i) gives an empty destination when places is shorter than names; places beyond
    // the names are dropped.
    for (qsizetype i = 0; i < names.size(); ++i) persons.append({names[i], places.value(i)});
    return personDat(persons);
}

QByteArray listDat(const QStringList &entries)
{
    return lines(QStringList{integer(int(entries.size()))} + entries);
}

QByteArray parametrDat(const QString &userName, int cellWidth)
{
    return lines({integer(10), integer(5), integer(cellWidth), integer(300), integer(10), userName});
}

// For example, padded("abc", 5) gives "abc  " and padded("abcdef", 4) gives "abcd".
QByteArray padded(QByteArray bytes, int width)
{
    bytes.truncate(width);
    return bytes.leftJustified(width, ' ');
}

QByteArray fixture(const QString &name)
{
    QFile f(QStringLiteral(KAZAMIBAN_TEST_DATA "/") + name);
    // Unlike readBytes, a missing fixture gives an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

qint16 int16At(const QByteArray &bytes, qsizetype at)
{
    // Low byte first: 0x34 then 0x12 give 0x1234. The quint8 casts stop a signed char from
    // spreading its sign bits. The caller keeps at + 1 inside the array.
    return qint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8));
}

qint16 statusOf(const QString &memoFile, int n)
{
    // Record n starts at (n - 1) * kSize, and its status is read from its first two bytes.
    return int16At(readBytes(memoFile), qsizetype(n - 1) * kz::MemoRecord::kSize);
}

void writeRecords(const QString &memoFile, std::initializer_list<qint16> statuses, qint16 kind, qint16 contact,
                  qint16 request)
{
    QFile f(memoFile);
    QVERIFY(f.open(QIODevice::Append));
    // Counts the records already in the file, so numbering goes on from the end.
    int n = int(f.size() / kz::MemoRecord::kSize);
    for (qint16 status : statuses) {
        kz::MemoRecord r;
        r.status = status;
        r.recipient = QStringLiteral("佐藤");
        // The day and second digits take n % 10, so record 12 repeats those of record 2; only the
        // caller and message carry the full n.
        r.dateText = QStringLiteral("2026/12/0%1").arg(++n % 10);
        r.timeText = QStringLiteral("9:00:0%1").arg(n % 10);
        r.taker = QStringLiteral("山田");
        r.kind = kind;
        r.contact = contact;
        r.request = request;
        r.caller = QStringLiteral("rec%1").arg(n);
        r.message = QStringLiteral("message %1").arg(n);
        f.write(r.toBytes().bytes);
    }
}

} // namespace kztest
