/*
 * Shows and hides the Sample View through one checkable menu item. The item's checked state
 * decides: toggling it stores the setting and shows or hides the window, and both RestoreOpenState
 * and the window's Closed signal act through it, so that menu, setting and window agree. The
 * window is created on first need and then kept.
 */
#include "menus/view_menu.h"

#include "windows/export_options_window.h"
#include "windows/sample_view.h"

#include <QMenu>
#include <QMenuBar>
#include <QSettings>

#include <utility>

namespace {

// Whether the Sample View was open when the program last ended.
const QString kOpenKey = QStringLiteral("SampleView/open");

} // namespace

ViewMenu::ViewMenu(Program& prog, QMenuBar* bar, QAction* before, std::function<ExportOptionsWindow&()> exportOptions)
    : QObject(bar), prog_(prog), window_(bar->window()), exportOptions_(std::move(exportOptions))
{
    menu_ = new QMenu(QStringLiteral("&View"), bar);
    menu_->setObjectName(QStringLiteral("View1"));
    sampleView_ = menu_->addAction(QStringLiteral("&Sample View"));
    sampleView_->setObjectName(QStringLiteral("SampleView1"));
    sampleView_->setCheckable(true);
    bar->insertMenu(before, menu_);
    connect(sampleView_, &QAction::toggled, this, [this](bool on) {
        QSettings().setValue(kOpenKey, on);
        ShowSampleView(on);
    });
}

void ViewMenu::RestoreOpenState()
{
    // Checking the item fires toggled, which shows the window; with nothing stored it stays
    // unchecked.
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
    // Called for its effect: view_ is null until the first call.
    Window();
    view_->PlaceOnce();
    view_->show();
    view_->raise();
    view_->activateWindow();
}

SampleView& ViewMenu::Window()
{
    if (!view_) {
        view_ = new SampleView(prog_, [this] { return exportOptions_().Format(); }, window_);
        connect(view_, &SampleView::Closed, sampleView_, [this] { sampleView_->setChecked(false); });
        // Queued, so the refresh runs after the signal has returned; a hidden view is not
        // refreshed.
        connect(
            &exportOptions_(), &ExportOptionsWindow::Changed, view_,
            [this] {
                if (view_->isVisible())
                    view_->Refresh();
            },
            Qt::QueuedConnection);
    }
    return *view_;
}
