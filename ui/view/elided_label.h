// A label of one line whose text may be longer than the room it gets: short
// of room it shows what fits and an ellipsis. A plain label's smallest width
// is its whole text, so a longer text (a file's figures, a reason for no
// zones, the notes of a chord) made its window wider, even out of the place
// it was given.
#pragma once

#include <QLabel>

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The same whatever the text: a few letters and the ellipsis.
    QSize minimumSizeHint() const override;
    // Short of room, whole parts between `separator`s go from the end first:
    // a line of hints reads better without its last ones than cut in one.
    void SetParts(const QString& separator);
    // The text as it shows at the label's width now.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString separator_;
};
