/*
 * Sets the application-wide font, sized in pixels rather than points.
 */
#include "app/viewfont.h"

#include <QFont>
#include <QGuiApplication>

void installViewFont()
{
    QFont font(QStringLiteral("Calibri"));
    font.setPixelSize(18);
    QGuiApplication::setFont(font);
}
