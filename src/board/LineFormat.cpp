#include "board/LineFormat.h"

#include "board/Cp932Table.h"

#include <QLocale>

#include <cmath>

namespace kz {

void LineWriter::integer(qint64 value)
{
    if (value >= 0) m_bytes.append(' ');
    m_bytes.append(QByteArray::number(value));
    m_bytes.append(" \r\n");
}

void LineWriter::number(double value)
{
    const QString digits = numberText(value);
    if (!digits.startsWith(QLatin1Char('-'))) m_bytes.append(' ');
    m_bytes.append(digits.toLatin1());
    m_bytes.append(" \r\n");
}

bool LineWriter::text(const QString &value)
{
    const cp932::EncodeResult encoded = cp932::encode(value);
    if (!encoded.ok()) {
        m_unencodable = encoded.unencodable;
        return false;
    }
    textBytes(encoded.bytes);
    return true;
}

void LineWriter::textBytes(const QByteArray &value)
{
    m_bytes.append(value);
    m_bytes.append("\r\n");
}

QString numberText(double value)
{
    if (value == 0) return QStringLiteral("0"); // also -0
    return QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
}

QString storableText(const QString &typed)
{
    qsizetype start = 0;
    while (start < typed.size() && typed.at(start) == u' ') ++start;
    QString text = typed.mid(start);
    text.replace(u',', u'.');
    text.replace(u'"', QChar(0xFF02));
    return text;
}

LineReader::LineReader(QByteArray bytes) : m_bytes(std::move(bytes)) {}

bool LineReader::atEnd() const
{
    return m_pos >= m_bytes.size();
}

bool LineReader::isDelimiter(qsizetype pos) const
{
    const char c = m_bytes.at(pos);
    return c == ',' || c == '\r' || c == '\n';
}

qsizetype LineReader::stepFrom(qsizetype pos) const
{
    // A trail byte never ends a field, so a lead byte takes its trail byte with it.
    if (cp932::leadIndex(static_cast<unsigned char>(m_bytes.at(pos))) >= 0 && pos + 1 < m_bytes.size()
        && cp932::trailIndex(static_cast<unsigned char>(m_bytes.at(pos + 1))) >= 0)
        return pos + 2;
    return pos + 1;
}

// Skips the leading blanks; false when nothing is left to read.
bool LineReader::startField()
{
    m_error.clear();
    m_fieldLine = m_line;
    m_ranOut = atEnd();
    if (m_ranOut) {
        m_error = QStringLiteral("ファイルがここで終わっています");
        return false;
    }
    while (!atEnd() && m_bytes.at(m_pos) == ' ') ++m_pos;
    return true;
}

void LineReader::skipToDelimiter()
{
    while (!atEnd() && !isDelimiter(m_pos)) m_pos = stepFrom(m_pos);
}

void LineReader::consumeDelimiter()
{
    if (atEnd()) return;
    const char c = m_bytes.at(m_pos++);
    if (c == ',') return;
    if (c == '\r' && !atEnd() && m_bytes.at(m_pos) == '\n') ++m_pos;
    ++m_line;
}

bool LineReader::readText(QString &out)
{
    QByteArray bytes;
    if (!readTextBytes(bytes)) return false;
    out = cp932::decode(bytes);
    return true;
}

bool LineReader::readTextBytes(QByteArray &out, QByteArray *stored)
{
    const qsizetype fieldStart = m_pos;
    if (!startField()) return false;
    if (!atEnd() && m_bytes.at(m_pos) == '"') {
        // Quoted: up to the next double quote, line ends included; the rest up to the delimiter
        // is dropped. A quote that is never closed ends at its own line's end, so one stray
        // quote cannot swallow the rest of the file.
        const qsizetype from = m_pos + 1;
        qsizetype end = from;
        while (end < m_bytes.size() && m_bytes.at(end) != '"') end = stepFrom(end);
        if (end < m_bytes.size()) {
            out = m_bytes.mid(from, end - from);
            m_line += int(out.count('\n') + out.count('\r') - out.count("\r\n"));
            m_pos = end + 1;
        } else {
            m_pos = from;
            while (!atEnd() && m_bytes.at(m_pos) != '\r' && m_bytes.at(m_pos) != '\n') m_pos = stepFrom(m_pos);
            out = m_bytes.mid(from, m_pos - from);
        }
        skipToDelimiter();
    } else {
        const qsizetype from = m_pos;
        skipToDelimiter();
        out = m_bytes.mid(from, m_pos - from);
    }
    if (stored) *stored = m_bytes.mid(fieldStart, m_pos - fieldStart);
    consumeDelimiter();
    return true;
}

bool LineReader::readNumber(double &out)
{
    if (!startField()) return false;
    const qsizetype from = m_pos;
    skipToDelimiter();
    const QByteArray field = m_bytes.mid(from, m_pos - from).trimmed();
    consumeDelimiter();
    if (field.isEmpty()) {
        out = 0;
        return true;
    }
    bool ok = false;
    const double value = field.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        // A file saved by an editor as UTF-8 starts with a byte-order mark, which no number starts
        // with: said as such, rather than shown as the odd characters it decodes to.
        if (m_fieldLine == 1 && m_bytes.startsWith("\xEF\xBB\xBF"))
            m_error = QStringLiteral("ファイルの先頭に UTF-8 のバイト順マーク（BOM）があります。"
                                     "BOM を付けずに、コードページ 932（Shift_JIS）で保存し直して下さい");
        else
            m_error = QStringLiteral("「%1」は数値として読めません").arg(cp932::decode(field));
        return false;
    }
    out = value;
    return true;
}

bool LineReader::readInteger(qint16 &out)
{
    double value = 0;
    if (!readNumber(value)) return false;
    if (value != std::trunc(value)) {
        m_error = QStringLiteral("「%1」は整数ではありません").arg(numberText(value));
        return false;
    }
    if (value < -32768 || value > 32767) {
        m_error = QStringLiteral("「%1」は -32768 から 32767 の範囲にありません").arg(numberText(value));
        return false;
    }
    out = qint16(value);
    return true;
}

} // namespace kz
