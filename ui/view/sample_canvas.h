// The picture of the whole sample: every value as a min/max column (or, zoomed
// in far enough, as points joined by lines), a time ruler in seconds, the 0
// line and full scale, the playhead, and a text where a rendering failed or
// the sound output has something to say. Clipped values are drawn in red.
#pragma once

#include "view/live_render.h"

#include <QWidget>

#include <cstddef>
#include <memory>
#include <optional>

class SampleCanvas : public QWidget {
    Q_OBJECT
public:
    // The most a value may be widened to.
    static constexpr double kMaxPixelsPerValue = 64;
    static constexpr int kRulerHeight = 20;

    explicit SampleCanvas(QWidget* parent = nullptr);

    // A new picture; the view keeps its place where the length stays.
    void SetSample(std::shared_ptr<const RenderedSample> sample);
    const std::shared_ptr<const RenderedSample>& Sample() const { return sample_; }
    // The last rendering failed: its text over the previous picture, greyed.
    void SetError(const QString& text);
    const QString& Error() const { return error_; }
    void SetMessage(const QString& text);
    const QString& MessageText() const { return message_; }
    void SetPlayhead(std::optional<std::size_t> value);
    // Marks a loop of the sample, [start, end) in values; nothing when empty.
    void SetLoop(std::optional<std::size_t> start, std::optional<std::size_t> end);

    // Zooming: by `factor` (above 1 closer) around the pixel column x.
    void Zoom(double factor, double x);
    void ZoomAroundPointer(double factor);
    void Fit();
    // Scrolls by `pixels` columns (positive: later values).
    void Scroll(double pixels);
    // Puts `value` at the left edge, as far as the sample allows.
    void ScrollTo(double value);

    double FirstValue() const { return first_; }
    double ValuesPerPixel() const { return perPixel_; }
    bool Fitted() const { return fitted_; }
    double VisibleValues() const { return perPixel_ * width(); }
    std::size_t Length() const;

signals:
    // The part of the sample shown moved or was zoomed.
    void ViewChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double FitPerPixel() const;
    void Moved();
    bool IsClipped(const tph::MinMax& m) const;
    bool IsClipped(std::int16_t v) const;
    void Clamp();
    double ValueY(double v, const QRect& plot) const;
    QRect Plot() const;

    std::shared_ptr<const RenderedSample> sample_;
    QString error_;
    QString message_;
    std::optional<std::size_t> playhead_;
    std::optional<std::size_t> loopStart_, loopEnd_;
    double first_ = 0;
    double perPixel_ = 1;
    bool fitted_ = true;
    std::optional<double> dragX_;
};
