#pragma once

#include <algorithm>

#include <QLabel>
#include <QRect>
#include <QString>
#include <QTest>
#include <QWidget>

// Checks the control called name in window against its row of the window's layout table. A control
// of fixed size has exactly the row's rectangle; one that sizes itself to its caption keeps the row's
// top-left corner, is at least as wide as its caption needs and ends inside its parent. Either way it
// shows the row's hint. The caller returns when QTest::currentTestFailed().
inline void checkControlPlace(
    const QWidget &window, const QString &name, const QRect &geometry, bool fixedSize, const QString &hint)
{
    const auto *widget = window.findChild<QWidget *>(name);
    QVERIFY2(widget, qPrintable(name));
    if (fixedSize) {
        QCOMPARE(widget->geometry(), geometry);
    } else {
        QCOMPARE(widget->pos(), geometry.topLeft());
        int needed = widget->sizeHint().width();
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            needed = std::max(needed, label->fontMetrics().horizontalAdvance(label->text()));
        QVERIFY2(widget->width() >= needed,
            qPrintable(QStringLiteral("%1 < %2").arg(widget->width()).arg(needed)));
        QVERIFY(widget->geometry().right() <= widget->parentWidget()->width());
    }
    QCOMPARE(widget->toolTip(), hint);
}
