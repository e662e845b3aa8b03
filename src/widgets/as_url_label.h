#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

class DesktopOpener;

// A hyperlink label: its caption in its normal font and colour, another font and colour while the
// pointer is over it, a hand cursor, and a click that asks the desktop to open its URL (with leading
// and trailing blanks removed). Tab stops on it, a focus frame shows it has the focus, and Enter or
// Space opens it as a click does. Assistive technology sees it as a link named by its caption, which
// its press action opens.
class AsUrlLabel : public QLabel
{
    Q_OBJECT
public:
    explicit AsUrlLabel(DesktopOpener *opener, QWidget *parent = nullptr);

    void setUrl(const QString &url) { m_url = url; }
    QString url() const { return m_url; }
    void setNormalLook(const QFont &font, const QColor &color);
    void setHoverLook(const QFont &font, const QColor &color);
    bool isHovered() const { return m_hovered; }

    // Asks the desktop to open the URL, as a click does.
    void openUrl();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyLook(const QFont &font, const QColor &color);

    DesktopOpener *m_opener;
    QString m_url;
    QFont m_normalFont;
    QColor m_normalColor = Qt::blue;
    QFont m_hoverFont;
    QColor m_hoverColor = Qt::red;
    bool m_hovered = false;
};
