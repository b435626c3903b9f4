/*
 * Draws random whole numbers and builds eight-character ids from them.
 */
#include "controls/videoid.h"

#include <QRandomGenerator>
#include <cmath>

int getRandomRange(int min, int max)
{
    const double r = QRandomGenerator::global()->generateDouble();
    // For 0 and 35, r × 36 stays below 36, so the result runs from 0 to 35.
    return int(std::floor(r * (max - min + 1))) + min;
}

QString makeVideoId()
{
    static const QString alphabet = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz");
    QString id;
    for (int i = 0; i < 8; ++i)
        id.append(alphabet.at(getRandomRange(0, 35)));
    return id;
}
