// A spin box for whole numbers beyond an int's range (loop points in values
// of a long sample): QSpinBox would cut them to 32 bits.
#pragma once

#include <QAbstractSpinBox>

#include <algorithm>

#include <cstdint>

class WholeNumberBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit WholeNumberBox(QWidget* parent = nullptr);

    std::int64_t value() const { return value_; }
    void setValue(std::int64_t value);
    void setRange(std::int64_t minimum, std::int64_t maximum);
    void setMinimum(std::int64_t minimum) { setRange(minimum, std::max(minimum, maximum_)); }
    void setMaximum(std::int64_t maximum) { setRange(std::min(minimum_, maximum), maximum); }
    std::int64_t minimum() const { return minimum_; }
    std::int64_t maximum() const { return maximum_; }

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

signals:
    void valueChanged(std::int64_t value);

protected:
    StepEnabled stepEnabled() const override;

private:
    void Typed(const QString& text);

    std::int64_t value_ = 0;
    std::int64_t minimum_ = 0;
    std::int64_t maximum_ = 99;
};
