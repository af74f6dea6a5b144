#pragma once
// The line format of the five text files: one item per line, CR LF after every line, code page
// 932 text, no header and no byte-order mark. LineWriter builds a file's bytes; LineReader reads
// them back field by field.

#include "board/Cp932.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kz {

class LineWriter {
public:
    // Integer item: sign place (blank or '-'), digits, one blank, CR LF. 5 -> " 5 \r\n".
    void integer(qint64 value);
    // Number item: as an Integer item; a whole value has no decimal point, any other value
    // uses a full stop. 12.5 -> " 12.5 \r\n".
    void number(double value);
    // Text item: the text's code page 932 bytes, then CR LF. Returns false (and writes nothing)
    // when the text holds a character code page 932 cannot store; unencodable() names it.
    bool text(const QString &value);
    // Text item from bytes already in code page 932 (a field read from the file unchanged).
    void textBytes(const QByteArray &value);

    const QByteArray &bytes() const { return m_bytes; }
    std::optional<char32_t> unencodable() const { return m_unencodable; }

private:
    QByteArray m_bytes;
    std::optional<char32_t> m_unencodable;
};

// The plain decimal form of a number item without its blanks: "10", "12.5", "-3".
QString numberText(double value);

// A text someone enters (the board's edit box, a drop, the dialogs, kazamiban-ctl) in the form
// that is stored, so that every desk reads back what was entered: leading blanks are dropped
// (the reader skips them), every comma becomes a full stop (it would end the item) and every
// double quote the full-width ＂ (a leading one would make the reader stop at the next quote).
QString storableText(const QString &typed);

class LineReader {
public:
    explicit LineReader(QByteArray bytes);

    // Each read returns false when the file has no characters left (a failure), and
    // line() then tells the line it was looking for.
    // Text field: leading blanks skipped; ends at comma, CR, LF, CR LF or end of file; a field
    // opening with a double quote runs to the next double quote. Trailing blanks stay.
    bool readText(QString &out);
    // The same field as its bytes, before decoding. `stored`, when given, receives the field
    // exactly as it stands in the file (leading blanks and quotes included, its delimiter not),
    // the form in which an entry nobody changed is written back so that it reads the same.
    bool readTextBytes(QByteArray &out, QByteArray *stored = nullptr);
    // Number field: one decimal number, blanks after it skipped up to the delimiter; an empty
    // field is 0. Returns false also when the field is not a number (line() tells where).
    bool readNumber(double &out);
    // Integer field: a number field that must be a whole value within int16.
    bool readInteger(qint16 &out);

    int line() const { return m_fieldLine; } // 1-based line of the field last read or attempted
    bool atEnd() const;
    qsizetype position() const { return m_pos; } // bytes read so far
    QString error() const { return m_error; } // why the last read failed, in Japanese
    bool ranOut() const { return m_ranOut; }  // the last read failed because the file ended

private:
    QByteArray m_bytes;
    qsizetype m_pos = 0;
    int m_line = 1;      // line of the read position
    int m_fieldLine = 1; // line on which the last field began
    QString m_error;
    bool m_ranOut = false;

    bool startField();
    bool isDelimiter(qsizetype pos) const;
    qsizetype stepFrom(qsizetype pos) const; // past one character, a double-byte pair whole
    void skipToDelimiter();
    void consumeDelimiter();
};

} // namespace kz
