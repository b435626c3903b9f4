#pragma once

#include "controls/control.h"

#include <QImage>
#include <QUrl>

// A control that shows a picture loaded at run time (a thumbnail, a banner). The view
// reads the picture as a data URL, so it needs no image provider of its own.
class ImageHolder : public Control
{
    Q_OBJECT
    Q_PROPERTY(QUrl source READ source NOTIFY imageChanged)
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY imageChanged)

public:
    using Control::Control;

    [[nodiscard]] const QImage& image() const { return m_image; }
    [[nodiscard]] bool hasImage() const { return !m_image.isNull(); }
    [[nodiscard]] QSize imageSize() const { return m_image.size(); }
    [[nodiscard]] QUrl source() const { return m_source; }

    void setImage(const QImage& image);
    void clearImage() { setImage({}); }

signals:
    void imageChanged();

private:
    QImage m_image;
    QUrl m_source;
};
