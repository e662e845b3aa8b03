#include "widgets/look.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace look {

QFont windowFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setFamilies({ QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"),
        QStringLiteral("Liberation Sans"), QStringLiteral("sans-serif") });
    font.setPixelSize(11);
    return font;
}

void applyWindowLook(QWidget *window)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, windowColor());
    palette.setColor(QPalette::WindowText, Qt::black);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setFont(windowFont());
}

void fitText(QLabel *label)
{
    constexpr int kSmallestPixelSize = 8;
    const QRect box = label->contentsRect();
    const QString text = label->text();
    const auto fits = [&](const QFont &font) {
        const QFontMetrics metrics(font);
        if (label->wordWrap()) {
            const QRect room(0, 0, box.width(), 10 * box.height());
            return metrics.boundingRect(room, Qt::TextWordWrap, text).height() <= box.height();
        }
        return metrics.horizontalAdvance(text) <= box.width();
    };
    QFont font = label->font();
    font.setPixelSize(windowFont().pixelSize());
    while (font.pixelSize() > kSmallestPixelSize && !fits(font))
        font.setPixelSize(font.pixelSize() - 1);
    label->setFont(font);
}

} // namespace look
