#pragma once

#include <QCoreApplication>
#include <QTest>
#include <QWindow>
#include <functional>

// A real double click whose first click may change what lies under the pointer: the second
// press comes once `between` holds, as a person's does, 120 ms after the first.
inline void doubleClickAcross(QWindow* window, QPoint at, const std::function<bool()>& between)
{
    const QPointF global = window->mapToGlobal(QPointF(at));
    const int start = QTest::lastMouseTimestamp + 1000;
    const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons, int time) {
        qt_handleMouseEvent(
            window, QPointF(at), global, buttons, Qt::LeftButton, type, Qt::NoModifier, time);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, start);
    send(QEvent::MouseButtonRelease, Qt::NoButton, start + 20);
    QTRY_VERIFY(between());
    send(QEvent::MouseButtonPress, Qt::LeftButton, start + 120);
    send(QEvent::MouseButtonRelease, Qt::NoButton, start + 140);
    QTest::lastMouseTimestamp = start + 1000;
    QCoreApplication::processEvents();
}
