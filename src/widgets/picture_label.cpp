#include "widgets/picture_label.h"

#include <QPainter>
#include <QSvgRenderer>

PictureLabel::PictureLabel(const QString &resourcePath, QSize size, QWidget *parent)
    : QLabel(parent)
    , m_path(resourcePath)
    , m_size(size)
{
    render(devicePixelRatioF());
}

void PictureLabel::render(qreal ratio)
{
    QPixmap pixmap(m_size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(m_path);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(m_size)));
    }
    setPixmap(pixmap);
}

void PictureLabel::paintEvent(QPaintEvent *event)
{
    // Qt has no event for a change of the device pixel ratio that every version sends, but every paint
    // knows the ratio it paints at.
    const qreal ratio = devicePixelRatioF();
    if (!qFuzzyCompare(pixmap().devicePixelRatio(), ratio))
        render(ratio);
    QLabel::paintEvent(event);
}
