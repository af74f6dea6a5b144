#include "board/Cp932.h"

#include "board/Cp932Table.h"

#include <array>
#include <memory>

namespace kz::cp932 {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Single bytes 80 and A0-DF and FD-FF as Windows decodes them (A1-DF: half-width katakana).
char16_t decodeSingle(unsigned char b)
{
    if (b < 0x80) return b;
    if (b == 0x80) return 0x0080;
    if (b == 0xA0) return 0xF8F0;
    if (b >= 0xA1 && b <= 0xDF) return char16_t(0xFF61 + (b - 0xA1));
    if (b >= 0xFD) return char16_t(0xF8F1 + (b - 0xFD));
    return kReplacement;
}

// Which of several byte pairs that decode to one character Windows writes for it: the JIS X 0208
// rows first, then the NEC row 13 (87xx), then the IBM extensions (FA-FC), and the NEC-selected
// copies of the IBM extensions (ED-EE) last. So ∵ is 81 E6, ㈱ is 87 8A and 髙 is FB FC.
int preference(quint16 code)
{
    const unsigned lead = code >> 8;
    if (lead == 0x87) return 1;
    if (lead >= 0xFA && lead <= 0xFC) return 2;
    if (lead == 0xED || lead == 0xEE) return 3;
    return 0;
}

// Unicode (BMP) -> code page 932 bytes: 0 where there is no form; a value above 0xFF is a pair.
struct EncodeTable {
    std::array<quint16, 0x10000> code{};
    EncodeTable()
    {
        for (int i = 0; i < 0x100; ++i) {
            const auto b = uchar(i);
            if (leadIndex(b) >= 0) continue;
            const char16_t u = decodeSingle(b);
            if (u != kReplacement && code[u] == 0) code[u] = quint16(b);
        }
        code[0] = 0; // NUL encodes to the byte 00; see encode()
        for (int lead = 0; lead < 0x100; ++lead) {
            const int li = leadIndex(uchar(lead));
            if (li < 0) continue;
            for (int trail = 0; trail < 0x100; ++trail) {
                const int ti = trailIndex(uchar(trail));
                if (ti < 0) continue;
                const char16_t u = kDoubleByteTable[li][ti];
                if (u == 0) continue;
                const quint16 pair = quint16(lead << 8 | trail);
                if (code[u] == 0 || preference(pair) < preference(code[u])) code[u] = pair;
            }
        }
        // Code points that Japanese input on other systems produces where Windows has its own.
        code[0x301C] = 0x8160; // WAVE DASH -> ～
        code[0x2016] = 0x8161; // DOUBLE VERTICAL LINE -> ∥
        code[0x2212] = 0x817C; // MINUS SIGN -> －
        code[0x00A2] = 0x8191; // CENT SIGN -> ￠
        code[0x00A3] = 0x8192; // POUND SIGN -> ￡
        code[0x00AC] = 0x81CA; // NOT SIGN -> ￢
        code[0x2014] = 0x815C; // EM DASH -> ―
    }
};

const EncodeTable &encodeTable()
{
    static const auto table = std::make_unique<EncodeTable>();
    return *table;
}

} // namespace

QString decode(const char *data, qsizetype size)
{
    QString out;
    out.reserve(size);
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char b = p[i];
        const int li = leadIndex(b);
        if (li < 0) {
            out.append(QChar(decodeSingle(b)));
            continue;
        }
        const int ti = i + 1 < size ? trailIndex(p[i + 1]) : -1;
        if (ti < 0) {
            out.append(QChar(kReplacement));
            continue;
        }
        const char16_t u = kDoubleByteTable[li][ti];
        out.append(QChar(u != 0 ? u : kReplacement));
        ++i;
    }
    return out;
}

EncodeResult encode(const QString &text)
{
    const EncodeTable &table = encodeTable();
    EncodeResult result;
    result.bytes.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSurrogate()) {
            char32_t ch = c.unicode();
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ch = QChar::surrogateToUcs4(c, text.at(i + 1));
            result.bytes.clear();
            result.unencodable = ch;
            return result;
        }
        const char16_t u = c.unicode();
        const quint16 code = table.code[u];
        if (code == 0 && u != 0) {
            result.bytes.clear();
            result.unencodable = u;
            return result;
        }
        if (code > 0xFF) result.bytes.append(char(code >> 8));
        result.bytes.append(char(code & 0xFF));
    }
    return result;
}

int storedWidth(QChar c)
{
    if (c.isSurrogate()) return 1;
    return encodeTable().code[c.unicode()] > 0xFF ? 2 : 1;
}

bool canEncode(const QString &text)
{
    return encode(text).ok();
}

EncodeResult encodeField(const QString &text, int width)
{
    EncodeResult result = encode(text);
    if (!result.ok()) return result;
    QByteArray &b = result.bytes;
    if (b.size() > width) {
        // Walk the characters so a cut never splits a double-byte pair.
        qsizetype end = 0;
        while (end < width) {
            const bool pair = leadIndex(static_cast<unsigned char>(b.at(end))) >= 0 && end + 1 < b.size();
            const qsizetype next = end + (pair ? 2 : 1);
            if (next > width) break;
            end = next;
        }
        b.truncate(end);
    }
    if (b.size() < width) b.append(QByteArray(width - b.size(), ' '));
    return result;
}

bool endsInsideCharacter(const QByteArray &bytes)
{
    // Walk from the start of the last line: a line end is never part of a pair.
    qsizetype at = bytes.lastIndexOf('\n') + 1;
    while (at < bytes.size()) {
        if (at + 1 == bytes.size()) return leadIndex(static_cast<unsigned char>(bytes.at(at))) >= 0;
        at += leadIndex(static_cast<unsigned char>(bytes.at(at))) >= 0 ? 2 : 1;
    }
    return false;
}

QString describe(char32_t ch)
{
    return QStringLiteral("U+%1 「%2」")
        .arg(quint32(ch), 4, 16, QLatin1Char('0'))
        .toUpper()
        .arg(QString::fromUcs4(&ch, 1));
}

QString unstorableMessage(char32_t ch)
{
    return QStringLiteral("%1 は保存できない文字です。別の文字に置き換えて下さい。").arg(describe(ch));
}

QString unstorableReason(const QString &text)
{
    const EncodeResult encoded = encode(text);
    return encoded.ok() ? QString() : unstorableMessage(*encoded.unencodable);
}

} // namespace kz::cp932
