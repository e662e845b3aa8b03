#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QWidget>

class QSizeGrip;

// A status bar of side-by-side panels whose contents the owner draws. Each panel has a width and a
// sunken frame; the last one reaches to the right end of the bar, where a size grip sits while the
// window can be resized. Every panel keeps a text; changing it redraws that panel only.
//
// Assistive technology sees a status bar named by what its panels show, in their order.
class StatusPanelBar : public QWidget
{
    Q_OBJECT
public:
    // Draws the contents of one panel into rect (the panel inside its frame).
    using PanelDrawer = std::function<void(QPainter &painter, int panel, const QRect &rect)>;

    explicit StatusPanelBar(QWidget *parent = nullptr);

    void setPanelWidths(const QList<int> &widths);
    void setPanelWidth(int panel, int width);
    int panelWidth(int panel) const { return m_widths.value(panel); }
    int panelCount() const { return int(m_widths.size()); }
    // The panel's contents rectangle, inside its frame.
    QRect panelRect(int panel) const;

    void setPanelText(int panel, const QString &text);
    QString panelText(int panel) const { return m_texts.value(panel); }

    void setPanelDrawer(PanelDrawer drawer) { m_drawer = std::move(drawer); }

    // What a panel shows, when the owner draws something other than its stored text.
    using PanelTextSource = std::function<QString(int panel)>;
    void setPanelTextSource(PanelTextSource source) { m_textSource = std::move(source); }
    QString shownText(int panel) const;

    // Redraws every panel after what the owner draws in them has changed.
    void refresh();

    static constexpr int kHeight = 19;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect panelFrame(int panel) const;
    void announceTextChange();

    QList<int> m_widths;
    QList<QString> m_texts;
    PanelDrawer m_drawer;
    PanelTextSource m_textSource;
    QSizeGrip *m_grip;
};
