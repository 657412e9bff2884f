#include "windows/design_fonts.h"

#include "ui_main_window.h"

#include <initializer_list>

void ApplyDesignFonts(QWidget& window, Ui::MainWindow& ui)
{
    // MS Sans Serif 8 pt is 11 pixels high; the default sans at that height
    // fits the design's geometry. Every font is set in full, so a group's
    // caption font does not pass on to what the group holds.
    const QString family = window.font().family();
    auto make = [&](const QString& fam, int pixels, bool bold, bool italic) {
        QFont f;
        f.setFamily(fam);
        f.setPixelSize(pixels);
        f.setBold(bold);
        f.setItalic(italic);
        return f;
    };
    const QFont plain = make(family, 11, false, false);
    const QFont bold = make(family, 11, true, false);
    const QFont arial13 = make(QStringLiteral("Arial"), 13, true, true);
    const QFont arial16 = make(QStringLiteral("Arial"), 16, true, true);
    const QFont caption = make(QStringLiteral("Arial"), 11, true, true);

    ui.centralwidget->setFont(plain);
    for (QWidget* w : ui.centralwidget->findChildren<QWidget*>())
        w->setFont(plain);
    for (QWidget* w : {static_cast<QWidget*>(ui.EnveBox), static_cast<QWidget*>(ui.FilterGroup),
                       static_cast<QWidget*>(ui.Advanced)})
        w->setFont(caption);
    ui.Label1->setFont(arial16);
    ui.Label2->setFont(arial16);
    ui.Osc1TextInfo->setFont(arial13);
    ui.Osc2TextInfo->setFont(arial13);
    ui.Label23->setFont(caption);
    for (QWidget* w : std::initializer_list<QWidget*>{ui.Copy1to2, ui.Copy2to1, ui.SwapOscil, ui.O1EnvCBox,
                                                      ui.O2EnvCBox, ui.SmoCBox, ui.PPCBox, ui.SlideEnabledBox,
                                                      ui.AAutoSync})
        w->setFont(bold);

    // A display is erased to its panel's face; the box's own white is never
    // painted.
    for (QWidget* panel : {ui.Panel3, ui.Panel4})
        panel->setAutoFillBackground(true);
    for (QLabel* l : {ui.Label1, ui.Label2, ui.Osc1TextInfo, ui.Osc2TextInfo}) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(pal);
    }
}
