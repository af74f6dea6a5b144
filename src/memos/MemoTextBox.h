#pragma once
// MemoTextBox — the memo window's borderless multi-line text boxes (caller and message): a limit
// of the bytes its memo field holds, and line breaks held as CR LF, the way the memo file stores
// them.

#include <QTextEdit>

class MemoTextBox : public QTextEdit {
    Q_OBJECT
public:
    explicit MemoTextBox(QWidget *parent, Qt::Alignment alignment = Qt::AlignLeft);

    // The box's text with line breaks as CR LF, and setting it (CR LF or LF).
    QString text() const;
    void setText(const QString &text);

    // At most this many bytes of code page 932 (0: no limit), the width of the memo field the
    // box fills: a double-byte character takes two, a line break (CR LF) two. Typing or pasting
    // past it keeps what fits, so Send stores everything the box shows.
    void setMaxBytes(int bytes);

    // The box keeps its text on one line and shows it whole: a text wider than the box is shown
    // in a smaller font, down to 6 points, instead of wrapping or scrolling out of sight.
    void keepOnOneLine();
    int maxBytes() const { return m_maxBytes; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void enforceMaxBytes();
    void showWholeLinesOnly();

    void fitOneLine();

    int m_maxBytes = 0;
    double m_designPoints = 0; // the font's size as designed, for a box kept on one line
    bool m_trimming = false;
};
