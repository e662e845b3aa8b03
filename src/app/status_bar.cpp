/*
 * Draws a row of sunken panels with a size grip at the right end. The widths and texts are kept in
 * two lists of equal length, and panelFrame turns the widths into rectangles for painting and
 * partial updates. An owner may supply a drawer for the contents and a source for the texts; the
 * bar itself paints only the frames. Text changes are also announced to assistive technology,
 * which reads the non-empty panels as the bar's name.
 */
#include "app/status_bar.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QSizeGrip>

namespace {
constexpr int kGap = 2;

class AccessibleStatusPanelBar : public QAccessibleWidget
{
public:
    explicit AccessibleStatusPanelBar(StatusPanelBar *bar)
        : QAccessibleWidget(bar, QAccessible::StatusBar)
    {
    }

    // An accessible name set explicitly on the bar wins; otherwise the name is built from the
    // current texts at each request, so nothing can go stale.
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !widget()->accessibleName().isEmpty())
            return QAccessibleWidget::text(t);
        const auto *bar = static_cast<const StatusPanelBar *>(widget());
        QStringList shown;
        for (int panel = 0; panel < bar->panelCount(); ++panel) {
            const QString text = bar->shownText(panel);
            if (!text.isEmpty())
                shown << text;
        }
        return shown.join(QStringLiteral(", "));
    }
};

QAccessibleInterface *accessibleStatusPanelBar(const QString &className, QObject *object)
{
    if (className == QLatin1String("StatusPanelBar") && object && object->isWidgetType())
        return new AccessibleStatusPanelBar(static_cast<StatusPanelBar *>(object));
    return nullptr;
}

} // namespace

StatusPanelBar::StatusPanelBar(QWidget *parent)
    : QWidget(parent)
    , m_grip(new QSizeGrip(this))
{
    static const bool accessible = (QAccessible::installFactory(accessibleStatusPanelBar), true);
    Q_UNUSED(accessible);
    m_grip->setAccessibleName(QStringLiteral("Změna velikosti okna"));
    setFixedHeight(kHeight);
    setAutoFillBackground(true);
    // Limited to the bar's height, so a style with a large grip cannot make it stick out.
    m_grip->resize(m_grip->sizeHint().boundedTo(QSize(kHeight, kHeight)));
}

// Resizes the texts along with the widths, so a panel number valid for one list is valid for the
// other.
void StatusPanelBar::setPanelWidths(const QList<int> &widths)
{
    m_widths = widths;
    m_texts.resize(widths.size());
    update();
}

void StatusPanelBar::setPanelWidth(int panel, int width)
{
    if (panel < 0 || panel >= m_widths.size() || m_widths[panel] == width)
        return;
    m_widths[panel] = width;
    // The panels after it move too.
    update();
}

// An unchanged text returns early, which avoids a needless repaint and announcement.
void StatusPanelBar::setPanelText(int panel, const QString &text)
{
    if (panel < 0 || panel >= m_texts.size() || m_texts[panel] == text)
        return;
    m_texts[panel] = text;
    update(panelFrame(panel));
    announceTextChange();
}

// The text source, when set, takes precedence over the stored text, so a source must not call this
// method for its answer.
QString StatusPanelBar::shownText(int panel) const
{
    if (panel < 0 || panel >= m_widths.size())
        return {};
    return m_textSource ? m_textSource(panel) : m_texts.value(panel);
}

void StatusPanelBar::refresh()
{
    update();
    announceTextChange();
}

// The name is what changes, since the accessible text of the bar is its name.
void StatusPanelBar::announceTextChange()
{
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

// Expects a valid panel number. With widths 152, 135, 135 and 50, panel 1 starts at 152 and is 135
// - 2 = 133 wide. The last one starts at 422 and ignores its 50: in a bar 578 wide it gets 156.
QRect StatusPanelBar::panelFrame(int panel) const
{
    int left = 0;
    for (int i = 0; i < panel; ++i)
        left += m_widths[i];
    // Panels are kGap apart; the last one runs to the end of the bar.
    const int right = panel == m_widths.size() - 1 ? width() + kGap : left + m_widths[panel];
    return QRect(left, kGap, std::max(0, right - left - kGap), height() - kGap);
}

QRect StatusPanelBar::panelRect(int panel) const
{
    if (panel < 0 || panel >= m_widths.size())
        return {};
    return panelFrame(panel).adjusted(1, 1, -1, -1);
}

void StatusPanelBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_grip->move(width() - m_grip->width(), height() - m_grip->height());
}

void StatusPanelBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    for (int panel = 0; panel < m_widths.size(); ++panel) {
        const QRect frame = panelFrame(panel);
        // A narrow bar can leave a panel no room; it is then skipped.
        if (frame.isEmpty())
            continue;
        // A one-pixel sunken frame: dark on top and left, light on bottom and right.
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(frame.topLeft(), frame.topRight());
        painter.drawLine(frame.topLeft(), frame.bottomLeft());
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(frame.bottomLeft(), frame.bottomRight());
        painter.drawLine(frame.topRight(), frame.bottomRight());
        if (m_drawer) {
            const QRect contents = panelRect(panel);
            // Saving and restoring keeps the drawer's clip, pen and font from reaching the next
            // panel's frame.
            painter.save();
            painter.setClipRect(contents);
            m_drawer(painter, panel, contents);
            painter.restore();
        }
    }
}
