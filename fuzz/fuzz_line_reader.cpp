// The line reader takes any bytes: each read either yields a field or fails, never reads past the
// end and always moves on, so a file of n bytes is read in at most n + 1 fields. The first byte
// chooses the sequence of field kinds to read. A field the reader gave back, written again by the
// writer, reads back the same where the line format can carry it.
#include "board/LineFormat.h"

#include <cstdlib>

namespace {

// Whether the line format carries the text unchanged: no delimiter, no leading blank or quote.
bool carried(const QByteArray &bytes)
{
    if (bytes.startsWith(' ') || bytes.startsWith('"')) return false;
    return !bytes.contains(',') && !bytes.contains('\r') && !bytes.contains('\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    const unsigned plan = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    kz::LineReader reader(bytes);
    int lastLine = 1;
    for (qsizetype i = 0; i <= bytes.size() + 1; ++i) {
        if (reader.atEnd()) break;
        QByteArray text;
        double number = 0;
        qint16 integer = 0;
        bool ok = false;
        const unsigned kind = (plan >> (i % 4 * 2)) & 3;
        switch (kind) {
        case 0: ok = reader.readTextBytes(text); break;
        case 1: ok = reader.readNumber(number); break;
        default: ok = reader.readInteger(integer); break;
        }
        if (reader.line() < lastLine) std::abort(); // lines only ever count up
        lastLine = reader.line();
        if (reader.ranOut() && !reader.atEnd()) std::abort();
        if (ok && kind == 0 && carried(text)) {
            kz::LineWriter writer;
            writer.textBytes(text);
            kz::LineReader again(writer.bytes());
            QByteArray back;
            if (!again.readTextBytes(back) || back != text || !again.atEnd()) std::abort();
        }
        if (ok && kind != 0) {
            kz::LineWriter writer;
            writer.number(number);
            kz::LineReader again(writer.bytes());
            double back = 0;
            if (!again.readNumber(back) || back != number) std::abort();
        }
        if (i == bytes.size() + 1) std::abort(); // a read that did not move on
    }
    return 0;
}
