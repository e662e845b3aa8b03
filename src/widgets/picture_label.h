#pragma once

#include <QLabel>
#include <QSize>
#include <QString>

// A picture of fixed logical size drawn from an SVG file, sharp on any screen: its pixmap is rendered
// for the device pixel ratio the label is painted at, and rendered again when the window moves to a
// screen of another resolution.
class PictureLabel : public QLabel
{
    Q_OBJECT
public:
    // resourcePath names the SVG, for instance ":/images/banner.svg"; size is the picture's logical size.
    PictureLabel(const QString &resourcePath, QSize size, QWidget *parent = nullptr);

    QString picturePath() const { return m_path; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void render(qreal ratio);

    QString m_path;
    QSize m_size;
};
