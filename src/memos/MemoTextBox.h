#pragma once
// MemoTextBox — the memo window's borderless multi-line text boxes (caller and message): Enter
// never breaks a line but moves on, a length limit as the window's boxes have, and line breaks
// held as CR LF, the way the memo file stores them.

#include <QTextEdit>

#include <functional>

class MemoTextBox : public QTextEdit {
    Q_OBJECT
public:
    explicit MemoTextBox(QWidget *parent, Qt::Alignment alignment = Qt::AlignLeft);

    // The box's text with line breaks as CR LF, and setting it (CR LF or LF).
    QString text() const;
    void setText(const QString &text);

    // At most this many characters (0: no limit). Typing or pasting past it keeps what fits.
    void setMaxLength(int characters);
    int maxLength() const { return m_maxLength; }

    // Called instead of inserting a line break when Enter is pressed.
    void onEnter(std::function<void()> handler) { m_onEnter = std::move(handler); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void enforceMaxLength();
    void showWholeLinesOnly();

    int m_maxLength = 0;
    bool m_trimming = false;
    std::function<void()> m_onEnter;
};
