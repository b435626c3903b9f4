/*
 * Draws a random double and prints it in plain decimals, without an exponent.
 */
#include "service/kvalue.h"

#include <QLocale>
#include <QRandomGenerator>

QString makeKValue()
{
    return kValueText(QRandomGenerator::global()->bounded(99999999.0));
}

QString kValueText(double r)
{
    return QString::number(r, 'f', QLocale::FloatingPointShortest);
}
