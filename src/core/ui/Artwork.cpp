/*
 * Paints the frame's backdrop and the application icon with QPainter at run time. BackdropMdiArea
 * repaints the backdrop at the new size on every resize and sets it as its background.
 */
#include "core/ui/Artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QResizeEvent>
#include <cmath>

namespace kvr::ui {

QPixmap backdropPixmap(const QSize& size)
{
    // An empty size would give a null pixmap that cannot be painted on, so the pixmap is at least
    // one pixel each way.
    QPixmap pix(size.expandedTo(QSize(1, 1)));
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = pix.width(), h = pix.height();

    QLinearGradient sea(0, 0, 0, h);
    sea.setColorAt(0.0, QColor(18, 62, 104));
    sea.setColorAt(0.55, QColor(10, 38, 72));
    sea.setColorAt(1.0, QColor(4, 16, 36));
    p.fillRect(pix.rect(), sea);

    // The highlight is centred above the top edge, a quarter of the way across. It fades from
    // alpha 70 to nothing over 0.9 of the larger side.
    QRadialGradient light(w * 0.25, -h * 0.1, std::max(w, h) * 0.9);
    light.setColorAt(0.0, QColor(120, 190, 230, 70));
    light.setColorAt(1.0, QColor(120, 190, 230, 0));
    p.fillRect(pix.rect(), light);

    // Swell lines, fainter with depth.
    for (int k = 0; k < 9; ++k) {
        QPainterPath path;
        // Line k starts 9% of the height below the one before, from 18% down to 90% for k = 8. Its
        // swing and wavelength grow with k, while its alpha drops from 46 to 14.
        const double y0 = h * (0.18 + 0.09 * k);
        const double amp = 6.0 + 2.0 * k;
        const double len = 260.0 + 40.0 * k;
        path.moveTo(0, y0);
        // The sine completes one period every `len` pixels. It is shifted by 70 pixels per line so
        // the waves do not line up, and is sampled every 8 pixels.
        for (int x = 0; x <= w; x += 8) path.lineTo(x, y0 + amp * std::sin((x + 70.0 * k) / len * 6.2832));
        p.setPen(QPen(QColor(150, 210, 240, 46 - 4 * k), 1.4));
        p.drawPath(path);
    }

    // A moored instrument string on the right, as a faint watermark.
    p.setPen(QPen(QColor(170, 220, 245, 60), 1.2));
    const double mx = w * 0.82;
    p.drawLine(QPointF(mx, h * 0.12), QPointF(mx, h * 0.9));
    p.setBrush(QColor(230, 160, 60, 70));
    p.drawEllipse(QPointF(mx, h * 0.12), 9, 9);
    p.setBrush(QColor(170, 220, 245, 50));
    for (double f : {0.35, 0.55, 0.75}) p.drawRoundedRect(QRectF(mx - 5, h * f, 10, 26), 3, 3);

    QFont title(QStringLiteral("Arial"));
    // The title scales with the height but never goes below 18 pixels.
    title.setPixelSize(std::max(18, h / 14));
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(200, 230, 250, 60));
    p.drawText(QRect(0, int(h * 0.78), int(w * 0.75), h / 8), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("KVR Studio"));
    return pix;
}

QIcon applicationIcon()
{
    QIcon icon;
    // One hand-drawn pixmap per size, so QIcon can pick the closest one instead of scaling a
    // single image.
    for (int s : {16, 24, 32, 48, 64}) {
        QPixmap pix(s, s);
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(16, 70, 120));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);
        QPainterPath wave;
        wave.moveTo(s * 0.1, s * 0.6);
        // Twenty-one points span 10% to 90% of the width and trace one full sine period, swinging
        // 12% of the size around 60% down.
        for (int x = 0; x <= 20; ++x) wave.lineTo(s * (0.1 + 0.04 * x), s * (0.6 + 0.12 * std::sin(x / 20.0 * 6.2832)));
        p.setPen(QPen(QColor(128, 255, 255), std::max(1.0, s / 12.0)));
        p.setBrush(Qt::NoBrush);
        p.drawPath(wave);
        p.setPen(QPen(QColor(255, 255, 0), std::max(1.0, s / 16.0)));
        p.drawLine(QPointF(s * 0.5, s * 0.12), QPointF(s * 0.5, s * 0.45));
        // Painting is ended before the pixmap is added to the icon.
        p.end();
        icon.addPixmap(pix);
    }
    return icon;
}

void BackdropMdiArea::resizeEvent(QResizeEvent* event)
{
    // The whole backdrop is redrawn at the new size before the base handler runs, so it always
    // fills the area instead of tiling.
    setBackground(QBrush(backdropPixmap(event->size())));
    QMdiArea::resizeEvent(event);
}

}  // namespace kvr::ui
