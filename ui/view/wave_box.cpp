/*
 * Turns a wavetable into an image once and keeps it, so that a repaint only copies the picture.
 * DrawWaveTable makes it through WavePicture for the box's size at that moment, and paintEvent
 * does not rescale it, so a resized box needs another DrawWaveTable.
 */
#include "view/wave_box.h"

#include "dsp/real48.h"

#include <QPainter>
#include <QtMath>

WaveBox::WaveBox(QWidget* parent) : QWidget(parent) {}

void WaveBox::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, picture_);
}

int WaveRow(std::int32_t value, int height)
{
    // With height 100, half is 50 and amp 48: 32760 lands on row 2, 0 on row 50 and -32760 on row
    // 98.
    int half = height / 2;
    int amp = half - 2;
    return half - tph::Round(static_cast<long double>(value) / 32760 * amp);
}

QImage WavePicture(const tph::WaveTable& table, QSize size, qreal dpr, const QColor& face)
{
    const int w = size.width();
    const int h = size.height();
    // At the screen's own resolution, so a scaled desktop shows a sharp
    // curve; in logical pixels the drawing is the same at every scale.
    QImage img(qCeil(w * dpr), qCeil(h * dpr), QImage::Format_RGB32);
    img.setDevicePixelRatio(dpr);
    img.fill(face);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Qt::black, 2));
        QPoint from(0, WaveRow(table[0], h));
        const float step = static_cast<float>(4409.0L / w);
        float pos = 0.0f;
        for (int x = 1; x <= w; ++x) {
            // pos moves on after use, so column x shows entry Round((x - 1) * step) and the first
            // two points both show entry 0.
            int index = tph::Round(pos);
            QPoint to(x, WaveRow(table[index], h));
            p.drawLine(from, to);
            from = to;
            pos = pos + step;
        }
    }
    return img;
}

void DrawWaveTable(WaveBox* box, const tph::WaveTable& table)
{
    QWidget* panel = box->parentWidget() ? box->parentWidget() : box;
    box->picture_ = WavePicture(table, box->size(), box->devicePixelRatioF(),
                                panel->palette().color(panel->backgroundRole()));
    box->update();
}
