// A box that shows a wavetable as a curve.
#pragma once

#include "core/wavetable.h"

#include <QImage>
#include <QWidget>

// Qt paints on demand, so the box keeps the picture DrawWaveTable last made
// and shows that whenever the window system asks.
class WaveBox : public QWidget {
    Q_OBJECT
public:
    explicit WaveBox(QWidget* parent = nullptr);
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend void DrawWaveTable(WaveBox* box, const tph::WaveTable& table);
    QImage picture_;
};

// Erases the box to its panel's face and draws the table with a 2-pixel
// black pen through width + 1 points.
void DrawWaveTable(WaveBox* box, const tph::WaveTable& table);

// The picture of a table in a box of `size` logical pixels, drawn at `dpr`
// device pixels per logical one on the panel's face `face`.
QImage WavePicture(const tph::WaveTable& table, QSize size, qreal dpr, const QColor& face);

// Row of an entry in a box of the given height.
int WaveRow(std::int32_t value, int height);
