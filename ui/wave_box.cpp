/*
 * Draws a wavetable as a curve into an image when DrawWaveTable is called and shows that image on
 * each repaint, or nothing before the first call.
 */
#include "wave_box.h"

#include "real48.h"

#include <QPainter>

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
    int half = height / 2;
    int amp = half - 2;
    // amp is 2 rows short of half, so with height 50 the values 32760 and -32760 land on rows 2
    // and 48.
    return half - tph::Round(static_cast<long double>(value) / 32760 * amp);
}

void DrawWaveTable(WaveBox* box, const tph::WaveTable& table)
{
    const int w = box->width();
    const int h = box->height();
    QWidget* panel = box->parentWidget() ? box->parentWidget() : box;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(panel->palette().color(panel->backgroundRole()));
    {
        // This scope ends the painter before the image is copied into the box.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Qt::black, 2));
        QPoint from(0, WaveRow(table[0], h));
        const float step = static_cast<float>(4409.0L / w);
        float pos = 0.0f;
        for (int x = 1; x <= w; ++x) {
            int index = tph::Round(pos);
            QPoint to(x, WaveRow(table[index], h));
            p.drawLine(from, to);
            from = to;
            pos = pos + step;
        }
    }
    box->picture_ = img;
    box->update();
}
