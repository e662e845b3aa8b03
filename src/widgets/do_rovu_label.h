#pragma once

#include <QColor>
#include <QLabel>

// A label with the hover effect of the program's titles and result lines: opaque on the window's
// colour, and while the pointer is over it the text gets a one-pixel white outline (drawn in white at
// the four diagonal offsets, then in its own colour on top).
//
// A screen reader reads its text exactly as painted: a dictionary word is never taken for markup, and
// an "&" in it is not a mnemonic.
class DoRovuLabel : public QLabel
{
    Q_OBJECT
public:
    explicit DoRovuLabel(QWidget *parent = nullptr);

    void setTextColor(const QColor &color);
    QColor textColor() const { return m_textColor; }
    bool isOutlined() const { return m_hovered; }
    // True when the text is wider than the label, so that its end is cut off; the tooltip then shows
    // the whole text (the label's hint, if it has one, is left as it is).
    bool isTextCut() const;
    // What it draws of its text: all of it, or of a text far wider than the label the part that can
    // be seen (the whole text stays its text(), for copying and for screen readers).
    QString shownText() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QColor m_textColor = Qt::black;
    bool m_hovered = false;
};
