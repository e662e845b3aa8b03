#pragma once

#include <QAbstractButton>
#include <QColor>

// The flat picture button of every window: a 16 x 16 picture and a centred caption on the window's
// background, a hot-track colour with a thin frame while the pointer is over it, the pressed colour
// while the mouse button is held on it. It never takes the keyboard focus. Its hint is its tooltip.
class LbSpeedButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit LbSpeedButton(QWidget *parent = nullptr);

    // Picture from the program's resources, for instance ":/images/add.svg".
    // Drawn from the SVG at the resolution of the screen the button is on.
    void setPicture(const QString &resourcePath);
    QString picturePath() const { return m_picturePath; }

    void setColorWhenDown(const QColor &color)
    {
        m_downColor = color;
        update();
    }
    void setHotTrackColor(const QColor &color)
    {
        m_hotColor = color;
        update();
    }
    void setLightColor(const QColor &color)
    {
        m_lightColor = color;
        update();
    }
    void setShadowColor(const QColor &color)
    {
        m_shadowColor = color;
        update();
    }
    QColor colorWhenDown() const { return m_downColor; }
    QColor hotTrackColor() const { return m_hotColor; }
    QColor lightColor() const { return m_lightColor; }
    QColor shadowColor() const { return m_shadowColor; }

    // The two colour sets the windows use: green-yellow for actions on the dictionary, grey-blue for
    // confirming and leaving.
    void useActionColors();
    void usePlainColors();

    bool isHot() const { return m_hot; }
    QSize sizeHint() const override;

    // The keys that press the button, as the user reads them ("Ctrl+F, F3"). The tooltip shows them
    // after the hint; the hint itself, which the status bar shows, stays as it is.
    void setKeyHint(const QString &keys);
    QString keyHint() const { return m_keyHint; }
    // The tooltip as shown: the hint, followed by the keys in brackets when the button has any.
    QString shownToolTip() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_picturePath;
    QString m_keyHint;
    QColor m_downColor;
    QColor m_hotColor;
    QColor m_lightColor;
    QColor m_shadowColor;
    bool m_hot = false;
};
