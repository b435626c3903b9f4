/*
 * Keeps a picture and its PNG data URL in step, signalling after both are set.
 */
#include "controls/imageholder.h"

#include <QBuffer>

void ImageHolder::setImage(const QImage& image)
{
    // Clearing an empty holder emits nothing.
    if (image.isNull() && m_image.isNull())
        return;
    m_image = image;
    // Without this, a null image would keep the old URL.
    m_source.clear();
    if (!image.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        m_source
            = QUrl(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
    }
    emit imageChanged();
}
