#include "memos/MemoTextBox.h"

#include "board/Cp932.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

MemoTextBox::MemoTextBox(QWidget *parent, Qt::Alignment alignment)
    : QTextEdit(parent)
{
    setFrameStyle(QFrame::NoFrame);
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    document()->setDocumentMargin(1);
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDefaultTextOption(option);
    connect(this, &QTextEdit::textChanged, this, &MemoTextBox::enforceMaxBytes);
}

QString MemoTextBox::text() const
{
    QString plain = toPlainText();
    plain.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return plain;
}

void MemoTextBox::setText(const QString &text)
{
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setPlainText(plain);
    // From its first line, as a text box shows a text given to it.
    moveCursor(QTextCursor::Start);
}

void MemoTextBox::setMaxBytes(int bytes)
{
    m_maxBytes = bytes;
    enforceMaxBytes();
}

namespace {

// The bytes a character of the box takes in the memo file; a line break is stored as CR LF.
int widthOf(QChar c)
{
    return c == QLatin1Char('\n') ? 2 : kz::cp932::storedWidth(c);
}

int storedBytes(const QString &text)
{
    int bytes = 0;
    for (const QChar c : text) bytes += widthOf(c);
    return bytes;
}

// Where the characters before `end` start once `excess` bytes of them are taken off; a surrogate
// pair goes whole. `excess` keeps what is still to go when the text runs out.
int cutBefore(const QString &text, int end, int &excess)
{
    int from = end;
    while (from > 0 && excess > 0) {
        const int step = from >= 2 && text.at(from - 1).isLowSurrogate() && text.at(from - 2).isHighSurrogate() ? 2 : 1;
        for (int i = from - step; i < from; ++i) excess -= widthOf(text.at(i));
        from -= step;
    }
    return from;
}

} // namespace

// What was just typed or pasted beyond the limit is taken off again, just before the cursor, so
// the text already in the box stays whole.
void MemoTextBox::enforceMaxBytes()
{
    if (m_trimming || m_maxBytes <= 0) return;
    int excess = storedBytes(toPlainText()) - m_maxBytes;
    if (excess <= 0) return;
    m_trimming = true;
    QTextCursor cursor = textCursor();
    const int end = cursor.position();
    cursor.setPosition(cutBefore(toPlainText(), end, excess));
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // Text set by code with the cursor elsewhere: cut the end.
    if (excess > 0) {
        const QString rest = toPlainText();
        cursor.setPosition(cutBefore(rest, int(rest.size()), excess));
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    setTextCursor(cursor);
    m_trimming = false;
}

void MemoTextBox::keepOnOneLine()
{
    m_designPoints = font().pointSizeF();
    setLineWrapMode(QTextEdit::NoWrap);
    connect(this, &QTextEdit::textChanged, this, &MemoTextBox::fitOneLine);
    fitOneLine();
}

void MemoTextBox::fitOneLine()
{
    if (m_designPoints <= 0) return;
    const int room = viewport()->width() - 2 * int(document()->documentMargin()) - 2;
    QFont f = font();
    for (double points = m_designPoints;; points -= 0.5) {
        f.setPointSizeF(points);
        if (points <= 6 || QFontMetrics(f).horizontalAdvance(toPlainText()) <= room) break;
    }
    if (f.pointSizeF() != font().pointSizeF()) setFont(f);
    // The text's beginning stays in sight, also while it is typed.
    horizontalScrollBar()->setValue(0);
}

// A box without a border shows whole lines only: a sliver of the next line under the first one
// would look like a stray mark on the pad.
void MemoTextBox::showWholeLinesOnly()
{
    const int margin = int(document()->documentMargin());
    const int line = fontMetrics().lineSpacing();
    const int room = height() - 2 * margin;
    const int spare = line > 0 && room > line ? room % line : 0;
    setViewportMargins(0, 0, 0, spare);
}

void MemoTextBox::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    showWholeLinesOnly();
    fitOneLine();
}

void MemoTextBox::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) showWholeLinesOnly();
}
