/*
 * Draws a rendered sample as a zoomable waveform and turns mouse and wheel input into view
 * changes. The view is two numbers in units of sample values: first_, the value at the left edge,
 * and perPixel_, the values one pixel column covers. Scrolling and zooming change them, run Clamp
 * to bring them back into range, then Moved to repaint and tell listeners. While fitted_ holds, a
 * resize or a sample of another length fits the whole sample again. paintEvent reads this state
 * and changes none of it.
 */
#include "view/sample_canvas.h"

#include "render/renderer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kRate = tph::RenderRate;

// A step of 1, 2 or 5 times a power of ten, at least `atLeast`.
double NiceStep(double atLeast)
{
    // For 0.03, p is 0.01 and the multiples 0.01 and 0.02 are too small, so the step is 0.05.
    const double p = std::pow(10.0, std::floor(std::log10(atLeast)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= atLeast)
            return m * p;
    return 10 * p;
}

QString Seconds(double t, double step)
{
    // As many decimals as tell neighbouring ticks apart: a step of 0.05 gives ceil(1.30) = 2, a
    // step of 5 gives 0. The 1e-9 keeps an exact power of ten such as 0.1 from rounding up to one
    // decimal more.
    const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 6);
    return QString::number(t, 'f', decimals) + QStringLiteral(" s");
}

} // namespace

SampleCanvas::SampleCanvas(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumSize(320, 160);
    // Qt no longer clears the background, so paintEvent must fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

std::size_t SampleCanvas::Length() const { return sample_ ? sample_->Overview.Size() : 0; }

QRect SampleCanvas::Plot() const { return QRect(0, kRulerHeight, width(), std::max(1, height() - kRulerHeight)); }

double SampleCanvas::FitPerPixel() const
{
    // An empty sample counts as one value and a zero width as one pixel, so the result is above 0
    // and can be divided by. 48000 values on 800 pixels give 60.
    return std::max<double>(1.0, static_cast<double>(Length())) / std::max(1, width());
}

void SampleCanvas::Clamp()
{
    // The zoom is settled first because the furthest first_ depends on it: with 48000 values, 800
    // pixels and 20 values per pixel, 16000 are visible and first_ may reach 32000.
    const double fit = FitPerPixel();
    perPixel_ = std::clamp(perPixel_, 1.0 / kMaxPixelsPerValue, fit);
    fitted_ = perPixel_ >= fit;
    const double visible = perPixel_ * width();
    first_ = std::clamp(first_, 0.0, std::max(0.0, static_cast<double>(Length()) - visible));
    if (fitted_)
        first_ = 0;
}

void SampleCanvas::SetSample(std::shared_ptr<const RenderedSample> sample)
{
    const bool sameLength = sample_ && sample && sample_->Overview.Size() == sample->Overview.Size();
    sample_ = std::move(sample);
    error_.clear();
    if (!sameLength || fitted_)
        Fit();
    else
        Clamp();
    Moved();
}

void SampleCanvas::Moved()
{
    update();
    emit ViewChanged();
}

void SampleCanvas::ScrollTo(double value)
{
    first_ = value;
    Clamp();
    Moved();
}

bool SampleCanvas::IsClipped(std::int16_t v) const
{
    // sample_ must be set here; with a Level of 0 or less no value counts as clipped.
    const tph::ClampLevels& c = sample_->Clamp;
    return c.Level > 0 && (v == c.High || v == c.Low);
}

bool SampleCanvas::IsClipped(const tph::MinMax& m) const
{
    // The clamped values are the extremes a rendering can reach, so a column
    // holds one exactly when one of its ends is one.
    return !m.Empty && (IsClipped(m.Max) || IsClipped(m.Min));
}

void SampleCanvas::SetError(const QString& text)
{
    error_ = text;
    update();
}

void SampleCanvas::SetMessage(const QString& text)
{
    message_ = text;
    update();
}

void SampleCanvas::SetPlayhead(std::optional<std::size_t> value)
{
    if (playhead_ == value)
        return;
    playhead_ = value;
    update();
}

void SampleCanvas::SetLoop(std::optional<std::size_t> start, std::optional<std::size_t> end)
{
    loopStart_ = start;
    loopEnd_ = end;
    update();
}

void SampleCanvas::Fit()
{
    perPixel_ = FitPerPixel();
    first_ = 0;
    fitted_ = true;
    Moved();
}

void SampleCanvas::Zoom(double factor, double x)
{
    // The value under column x stays put: with first_ 1000, perPixel_ 10 and x 100 the anchor is
    // 2000, and factor 2 gives perPixel_ 5 and first_ 1500. The first Clamp limits the zoom before
    // first_ is worked out from it, the second keeps first_ inside the sample.
    const double anchor = first_ + x * perPixel_;
    perPixel_ /= factor;
    Clamp();
    first_ = anchor - x * perPixel_;
    Clamp();
    Moved();
}

void SampleCanvas::ZoomAroundPointer(double factor)
{
    const QPoint p = mapFromGlobal(QCursor::pos());
    Zoom(factor, rect().contains(p) ? p.x() : width() / 2.0);
}

void SampleCanvas::Scroll(double pixels)
{
    first_ += pixels * perPixel_;
    Clamp();
    Moved();
}

void SampleCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (fitted_)
        Fit();
    else
        Clamp();
    Moved();
}

void SampleCanvas::wheelEvent(QWheelEvent* event)
{
    // 120 units are one notch of a common wheel; two notches up zoom by 1.25 squared, one notch
    // down by 0.8.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0)
        Zoom(std::pow(1.25, steps), event->position().x());
    event->accept();
}

void SampleCanvas::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton)
        dragX_ = event->position().x();
}

void SampleCanvas::mouseMoveEvent(QMouseEvent* event)
{
    // Mouse tracking sends moves with no button held too; dragX_ is set only between a left press
    // and a release.
    if (!dragX_)
        return;
    const double x = event->position().x();
    // Dragging left gives a positive distance, so later values come in and the picture follows the
    // pointer. dragX_ then moves on, so each event scrolls only its own part.
    Scroll(*dragX_ - x);
    dragX_ = x;
}

void SampleCanvas::mouseReleaseEvent(QMouseEvent*) { dragX_.reset(); }

double SampleCanvas::ValueY(double v, const QRect& plot) const
{
    // Full scale a little inside the edges, so its lines show.
    const double half = plot.height() / 2.0 * 0.9;
    return plot.top() + plot.height() / 2.0 - v / 32768.0 * half;
}

void SampleCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect plot = Plot();
    const bool failed = !error_.isEmpty();
    p.fillRect(rect(), QColor(250, 250, 250));
    p.fillRect(QRect(0, 0, width(), kRulerHeight), QColor(228, 228, 228));

    // Full scale and the 0 line.
    p.setPen(QPen(QColor(200, 120, 120), 1, Qt::DashLine));
    for (double v : {32767.0, -32768.0})
        p.drawLine(QPointF(0, ValueY(v, plot)), QPointF(width(), ValueY(v, plot)));
    p.setPen(QPen(QColor(150, 150, 150), 1, Qt::DotLine));
    p.drawLine(QPointF(0, ValueY(0, plot)), QPointF(width(), ValueY(0, plot)));
    p.setPen(QColor(160, 90, 90));
    QFont small = font();
    small.setPixelSize(10);
    p.setFont(small);
    p.drawText(QPointF(3, ValueY(32767, plot) - 2), QStringLiteral("+full scale"));
    p.drawText(QPointF(3, ValueY(-32768, plot) + 11), QStringLiteral("-full scale"));
    p.setPen(QColor(120, 120, 120));
    p.drawText(QPointF(3, ValueY(0, plot) - 2), QStringLiteral("0"));

    // The ruler: seconds at the left edge of each tick.
    const double secondsPerPixel = perPixel_ / kRate;
    // Ticks stand at least 90 pixels apart, which leaves room for the labels: 0.001 seconds per
    // pixel asks for 0.09 and gets 0.1.
    const double step = NiceStep(secondsPerPixel * 90);
    p.setPen(QColor(60, 60, 60));
    const double t0 = first_ / kRate;
    // Starts at the first multiple of step inside the view, so ticks keep to round times while
    // scrolling.
    for (double t = std::ceil(t0 / step) * step; t <= t0 + width() * secondsPerPixel; t += step) {
        const double x = (t * kRate - first_) / perPixel_;
        p.drawLine(QPointF(x, kRulerHeight - 6), QPointF(x, kRulerHeight));
        p.drawText(QPointF(x + 2, kRulerHeight - 7), Seconds(t, step));
    }

    if (sample_ && sample_->Ok()) {
        const QColor ink = failed ? QColor(190, 190, 190) : QColor(20, 70, 160);
        const QColor clipInk(220, 20, 20);
        p.setRenderHint(QPainter::Antialiasing, perPixel_ < 1);
        if (perPixel_ >= 1) {
            // One column per pixel, from every value it covers.
            const auto cols = sample_->Overview.Columns(first_, perPixel_, width());
            p.setPen(ink);
            // Points at the column before, or is null at the start and after an empty column, so
            // no line bridges a gap.
            const tph::MinMax* prev = nullptr;
            for (int x = 0; x < width(); ++x) {
                const tph::MinMax& m = cols[static_cast<std::size_t>(x)];
                if (m.Empty) {
                    prev = nullptr;
                    continue;
                }
                // Reach over to the column before, so that a steep edge shows
                // as one line rather than as separate dashes.
                int lo = m.Min, hi = m.Max;
                if (prev) {
                    lo = std::min<int>(lo, prev->Max);
                    hi = std::max<int>(hi, prev->Min);
                }
                // Judged by the column's own values, not the widened line, so a clipped neighbour
                // does not colour it red.
                p.setPen(!failed && IsClipped(m) ? clipInk : ink);
                p.drawLine(QPointF(x + 0.5, ValueY(hi, plot)), QPointF(x + 0.5, ValueY(lo, plot)));
                prev = &m;
            }
        } else {
            // Single values: points joined by lines.
            const auto& v = sample_->Overview.Values();
            // Takes in the values at or just beyond both edges, so the joining lines run out of
            // the picture.
            const auto from = static_cast<std::size_t>(std::max(0.0, std::floor(first_)));
            const auto to = std::min(v.size(), static_cast<std::size_t>(std::ceil(first_ + width() * perPixel_)) + 1);
            QPainterPath path;
            for (std::size_t i = from; i < to; ++i) {
                const QPointF pt((i - first_) / perPixel_, ValueY(v[i], plot));
                if (i == from)
                    path.moveTo(pt);
                else
                    path.lineTo(pt);
            }
            p.setPen(QPen(ink, 1.2));
            p.drawPath(path);
            for (std::size_t i = from; i < to; ++i) {
                const bool clipped = !failed && IsClipped(v[i]);
                // Each value gets a dot once it is at least 4 pixels wide; clipped ones get one at
                // any zoom drawn here.
                if (perPixel_ > 0.25 && !clipped)
                    continue;
                p.setPen(clipped ? clipInk : ink);
                p.setBrush(clipped ? clipInk : ink);
                p.drawEllipse(QPointF((i - first_) / perPixel_, ValueY(v[i], plot)), 2.2, 2.2);
            }
        }
        p.setRenderHint(QPainter::Antialiasing, false);
    }

    auto markAt = [&](std::size_t value, const QColor& c) {
        // The value may lie left of first_, so the subtraction is done in double; in std::size_t
        // it would wrap.
        const double x = (static_cast<double>(value) - first_) / perPixel_;
        if (x < -1 || x > width() + 1)
            return;
        p.setPen(QPen(c, 1));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    };
    if (loopStart_ && loopEnd_) {
        markAt(*loopStart_, QColor(0, 150, 60));
        markAt(*loopEnd_, QColor(0, 150, 60));
    }
    if (playhead_)
        markAt(*playhead_, QColor(220, 30, 30));

    QFont big = font();
    big.setPixelSize(14);
    p.setFont(big);
    if (failed) {
        p.setPen(QColor(180, 0, 0));
        p.drawText(plot, Qt::AlignCenter | Qt::TextWordWrap, error_);
    } else if (!sample_) {
        p.setPen(QColor(120, 120, 120));
        p.drawText(plot, Qt::AlignCenter, QStringLiteral("Rendering..."));
    }
    if (!message_.isEmpty()) {
        p.setFont(small);
        const QRect box(4, plot.bottom() - 18, width() - 8, 16);
        p.fillRect(box, QColor(255, 244, 200));
        p.setPen(QColor(120, 70, 0));
        p.drawText(box.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, message_);
    }
}
