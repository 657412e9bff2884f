#include "menus/view_menu.h"

#include "ui_export_options_window.h"
#include "ui_main_window.h"

#include "windows/sample_view.h"
#include "windows/export_options_window.h"
#include "windows/main_window.h"

#include <QMenu>
#include <QMenuBar>
#include <QSettings>

namespace {

// Whether the Sample View was open when the program last ended.
const QString kOpenKey = QStringLiteral("SampleView/open");

} // namespace

ViewMenu::ViewMenu(MainWindow& form) : QObject(&form), form_(form)
{
    Ui::MainWindow& u = *form.form();
    menu_ = new QMenu(QStringLiteral("&View"), u.MainMenu1);
    menu_->setObjectName(QStringLiteral("View1"));
    sampleView_ = menu_->addAction(QStringLiteral("&Sample View"));
    sampleView_->setObjectName(QStringLiteral("SampleView1"));
    sampleView_->setCheckable(true);
    u.MainMenu1->insertMenu(u.Oscillator1->menuAction(), menu_);
    connect(sampleView_, &QAction::toggled, this, [this](bool on) {
        QSettings().setValue(kOpenKey, on);
        ShowSampleView(on);
    });
}

void ViewMenu::RestoreOpenState()
{
    if (QSettings().value(kOpenKey, false).toBool())
        sampleView_->setChecked(true);
}

void ViewMenu::ShowSampleView(bool on)
{
    if (!on) {
        if (view_)
            view_->hide();
        return;
    }
    if (!view_) {
        view_ = new SampleView(
            form_.prog(), [this] { return form_.ExportOptions().Format(); }, &form_);
        connect(view_, &SampleView::Closed, sampleView_, [this] { sampleView_->setChecked(false); });
        // After the dialog's own OK handler has taken the new options.
        connect(
            form_.ExportOptions().form()->ButtonBox, &QDialogButtonBox::accepted, view_,
            [this] {
                if (view_->isVisible())
                    view_->Refresh();
            },
            Qt::QueuedConnection);
    }
    view_->show();
    view_->raise();
    view_->activateWindow();
}
