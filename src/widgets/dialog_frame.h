#pragma once

#include <QDialog>
#include <QKeySequence>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

class QAbstractButton;

// The frame every dialog of the program shares: a fixed size with a title bar and no title-bar buttons,
// the program's colours and font, FormActivate once per opening (a message box on top of the dialog or
// the desktop restoring it does not open it again), FormClose on every way of closing, and the
// placement read at the opening and written at the close under [Pozice] in data.ini, kept within reach
// on the screen.
//
// The flat picture buttons never take the focus, so each button gets its keys here: Esc presses the
// button that leaves the dialog, and addButtonKeys gives any other button its own.
class DialogFrame : public QDialog
{
    Q_OBJECT
public:
    // Runs FormClose, then closes. The dialog closes even when FormClose cannot store what it writes;
    // the failure is reported afterwards in the box for escaped errors.
    void done(int result) override;

    // The one way the dialogs create their controls: named after the designed control (also its
    // objectName) and placed at its designed rectangle, or only at its top-left corner for a control
    // sized to its contents.
    template <typename Widget>
    static Widget *place(Widget *widget, const QString &name, const QRect &geometry)
    {
        widget->setObjectName(name);
        widget->setGeometry(geometry);
        return widget;
    }
    template <typename Widget>
    static Widget *place(Widget *widget, const QString &name, const QPoint &topLeft)
    {
        widget->setObjectName(name);
        widget->move(topLeft);
        return widget;
    }

protected:
    explicit DialogFrame(QWidget *parent = nullptr);

    // Caption, fixed client size and design position.
    void setUpFrame(const QString &caption, const QSize &clientSize, const QPoint &designPosition);
    // The two keys under [Pozice] that hold the dialog's top and left edge; without them the dialog
    // opens at its design position every time and stores nothing.
    void keepPlacement(const QString &topKey, const QString &leftKey);
    // Moves the dialog to its stored placement (defaults: the design position).
    void restorePlacement();
    // Writes the top edge, then the left edge, as restorePlacement would bring them back.
    void savePlacement();

    // Esc presses this button, the dialog's way back.
    void setLeaveButton(QAbstractButton *button);
    // Each key presses the button while it is enabled; a button on a page of a tab control that is
    // not shown brings its page forward first.
    void addButtonKeys(QAbstractButton *button, const QList<QKeySequence> &keys);
    // Closing from the desktop (Alt+F4 where the window manager still offers it) is refused: a dialog
    // whose leaving drops the user's work is left only by its buttons and their keys.
    void refuseDesktopClose() { m_refuseDesktopClose = true; }

    virtual void FormActivate() = 0;
    virtual void FormClose() { }

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QPoint m_designPosition;
    QString m_topKey;
    QString m_leftKey;
    QAbstractButton *m_leaveButton = nullptr;
    bool m_refuseDesktopClose = false;
};

// Presses button as the user would: only while it is enabled, with its tab page brought forward.
void pressButton(QAbstractButton *button);
