// The main window's "&View" menu and the windows it shows.
#pragma once

#include <QObject>

#include <functional>

class ExportOptionsWindow;
class QAction;
class QMenu;
class QMenuBar;
class SampleView;
struct Program;

class ViewMenu : public QObject {
    Q_OBJECT
public:
    // Puts the menu into `bar` before `before`; the Sample View renders as
    // the export options say.
    ViewMenu(Program& prog, QMenuBar* bar, QAction* before, std::function<ExportOptionsWindow&()> exportOptions);

    QMenu* Menu() const { return menu_; }
    QAction* SampleViewItem() const { return sampleView_; }
    // The window, created when first shown.
    SampleView* View() const { return view_; }
    // The window, created now if need be (and not shown).
    SampleView& Window();
    // Opens the Sample View when it was open as the program last ended.
    void RestoreOpenState();

private:
    void ShowSampleView(bool on);

    Program& prog_;
    QWidget* window_;
    std::function<ExportOptionsWindow&()> exportOptions_;
    QMenu* menu_;
    QAction* sampleView_;
    SampleView* view_ = nullptr;
};
