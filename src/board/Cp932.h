#pragma once
// Code page 932 (Shift_JIS as Windows writes it): the one place where stored bytes become text
// and text becomes stored bytes. Nothing else in the board converts.

#include <QByteArray>
#include <QString>

#include <optional>

namespace kz::cp932 {

// Decodes like Windows: 5C is '\', 7E is '~', 81 5F is U+FF3C, 81 60 is U+FF5E. A lead byte
// without a valid trail byte decodes to one U+FFFD and the byte after it is read afresh.
QString decode(const char *data, qsizetype size);
inline QString decode(const QByteArray &bytes) { return decode(bytes.constData(), bytes.size()); }

struct EncodeResult {
    QByteArray bytes;
    // The first character code page 932 cannot hold, when there is one; bytes are then empty.
    std::optional<char32_t> unencodable;
    bool ok() const { return !unencodable.has_value(); }
};

// Encodes like Windows, folding the variant code points that Japanese input on other systems
// produces (U+301C, U+2016, U+2212, U+00A2, U+00A3, U+00AC, U+2014) onto the characters Windows
// stores for them. A character without a code page 932 form makes the whole encoding fail:
// such text never reaches a file.
EncodeResult encode(const QString &text);

// How many bytes the character takes in code page 932: 2 for a double-byte character, else 1.
// A UTF-16 unit without a form (refused when stored) counts 1, as does U+FFFD, which a decode
// makes of one byte that is no text.
int storedWidth(QChar c);

// True when the bytes stop between the two bytes of a double-byte character: a file caught
// while another program writes it.
bool endsInsideCharacter(const QByteArray &bytes);

// True when every character of the text has a code page 932 form.
bool canEncode(const QString &text);

// Encodes and fits the text to a fixed field: cut to the width, filled up with blanks. A
// double-byte character that does not fit whole at the end becomes a blank.
EncodeResult encodeField(const QString &text, int width);

// "U+1F600 「😀」" — how a message names a character that cannot be stored.
QString describe(char32_t ch);

// The message for a character code page 932 cannot hold, the same wherever such a text is refused
// (the board's edit box, the memo window, the dialogs, the file layer, kazamiban-ctl): it names the
// character and asks for another one.
QString unstorableMessage(char32_t ch);

// unstorableMessage for the first character of the text that code page 932 cannot hold, or an
// empty text when the whole text can be stored.
QString unstorableReason(const QString &text);

} // namespace kz::cp932
