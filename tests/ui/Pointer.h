// The mouse as a person moves it: the pointer reaches a place before a button goes down there.
#pragma once

#include <QCoreApplication>
#include <QCursor>
#include <QTest>
#include <QWidget>

namespace novenar::testing {

// Moves the pointer onto `at` in `widget` and lets the move be delivered before the click: a
// menu that has seen no move since it opened takes a press as a click beside its items and
// closes (Qt 6.8), and a pop-up opens at the pointer's last known place.
inline void ClickAt(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QCursor::setPos(widget->mapToGlobal(at));
    QCoreApplication::processEvents();
    QTest::mouseClick(widget, button, {}, at);
}

inline void ClickAt(QWidget* widget)
{
    ClickAt(widget, widget->rect().center());
}

}  // namespace novenar::testing
