#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWidget;

// The program-wide hint: the hint (tooltip) of the widget under the mouse pointer, in any window of
// the program, or of its nearest container that has one; the empty text over a widget without any.
// Of a hint "short|long" only the part after the first "|" counts.
//
// The pointer is followed through the enter and leave events that every widget receives, so no
// polling is needed; the hint is brought up to date once the pending events are handled, and
// hintChanged() is emitted when it differs from before.
class ApplicationHintTracker : public QObject
{
    Q_OBJECT
public:
    explicit ApplicationHintTracker(QObject *parent = nullptr);
    ~ApplicationHintTracker() override;

    QString hint() const { return m_hint; }

    // Shows hint as the application hint until the pointer brings another one (as the toolkit's own
    // application hint may be set by the program), in the tracker that the program runs, if any.
    static void showHint(const QString &hint);

signals:
    void hintChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    QPointer<QWidget> m_hovered;
    QString m_hint;
    QTimer m_idle;
    static ApplicationHintTracker *s_running;
};

// The part of a hint after its first "|", or the whole hint when it has none.
QString afterFirstBar(const QString &hint);
