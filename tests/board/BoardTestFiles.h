#pragma once
// Byte helpers shared by the board's tests: files read and written whole, text as stored.

#include "board/Cp932.h"

#include <QFile>
#include <QTest>

namespace kz::test {

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

inline QByteArray sjis(const QString &text)
{
    return cp932::encode(text).bytes;
}

} // namespace kz::test
