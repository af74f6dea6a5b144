#include "memos/MemoTextBox.h"

#include <QKeyEvent>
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
    connect(this, &QTextEdit::textChanged, this, &MemoTextBox::enforceMaxLength);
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

void MemoTextBox::setMaxLength(int characters)
{
    m_maxLength = characters;
    enforceMaxLength();
}

// What was just typed or pasted beyond the limit is taken off again, just before the cursor, so
// the text already in the box stays whole.
void MemoTextBox::enforceMaxLength()
{
    if (m_trimming || m_maxLength <= 0) return;
    const int excess = toPlainText().size() - m_maxLength;
    if (excess <= 0) return;
    m_trimming = true;
    QTextCursor cursor = textCursor();
    const int end = cursor.position();
    const int start = qMax(0, end - excess);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // Text set by code with the cursor elsewhere: cut the end.
    const int still = toPlainText().size() - m_maxLength;
    if (still > 0) {
        cursor.movePosition(QTextCursor::End);
        cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, still);
        cursor.removeSelectedText();
    }
    setTextCursor(cursor);
    m_trimming = false;
}

void MemoTextBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        if (m_onEnter) m_onEnter();
        return;
    }
    QTextEdit::keyPressEvent(event);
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
}

void MemoTextBox::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) showWholeLinesOnly();
}
