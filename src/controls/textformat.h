#pragma once

#include <QColor>
#include <QObject>
#include <QString>

// A shared text style that the view applies to the labels that name it.
struct TextFormat
{
    Q_GADGET
    Q_PROPERTY(QString family MEMBER family)
    Q_PROPERTY(int pointSize MEMBER pointSize)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(bool centred MEMBER centred)
    Q_PROPERTY(bool smooth MEMBER smooth)

public:
    QString family;
    int pointSize = 12;
    QColor color;
    bool centred = false;
    bool smooth = false;

    friend bool operator==(const TextFormat&, const TextFormat&) = default;
};
