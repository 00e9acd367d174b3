// Input as the window system delivers it, for what QTest has no call for.
#pragma once

#include <QCoreApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace MainTest {

// One notch of the wheel over the middle of widget, towards the next entry of a list (+1) or
// the one before (-1). It goes to the widget under the pointer (a combo box's edit part) as a
// spontaneous event, so the application gives the focus by the wheel first where a widget
// takes it so.
inline void WheelOver(QWidget* widget, int step) {
    const QPoint at = widget->rect().center();
    QWidget* under = widget->childAt(at);
    QWidget* target = under != nullptr ? under : widget;
    const QPoint local = target->mapFrom(widget, at);
    QWheelEvent wheel(local, target->mapToGlobal(local), QPoint(), QPoint(0, -120 * step),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QCoreApplication::instance()->notify(target, &wheel);
}

}  // namespace MainTest
