#include "widgets/look.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include "widgets/visible_focus_style.h"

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

QPalette windowPalette()
{
    // Every face with its text colour, the shades of frames and the selection, in all three groups,
    // so that nothing of a window is left to the desktop's palette.
    QPalette palette(windowColor(), windowColor());
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    const QColor grey(128, 128, 128);
    palette.setColor(QPalette::WindowText, black);
    palette.setColor(QPalette::ButtonText, black);
    palette.setColor(QPalette::Text, black);
    palette.setColor(QPalette::Base, white);
    palette.setColor(QPalette::AlternateBase, windowColor());
    palette.setColor(QPalette::BrightText, white);
    palette.setColor(QPalette::Highlight, navy());
    palette.setColor(QPalette::HighlightedText, white);
    palette.setColor(QPalette::ToolTipBase, tooltipColor());
    palette.setColor(QPalette::ToolTipText, black);
    palette.setColor(QPalette::PlaceholderText, grey);
    palette.setColor(QPalette::Link, blue());
    palette.setColor(QPalette::LinkVisited, QColor(128, 0, 128));
    for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::ButtonText, QPalette::Text })
        palette.setColor(QPalette::Disabled, role, grey);
    palette.setColor(QPalette::Disabled, QPalette::Base, windowColor());
    palette.setColor(QPalette::Disabled, QPalette::Highlight, grey);
    return palette;
}

void applyWindowLook(QWidget *window)
{
    useVisibleFocusStyle();
    window->setPalette(windowPalette());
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
