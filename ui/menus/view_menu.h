// The main window's "&View" menu and the windows it shows.
#pragma once

#include <QObject>

class QAction;
class QMenu;
class SampleView;
class MainWindow;

class ViewMenu : public QObject {
    Q_OBJECT
public:
    // Puts the menu into the form's menu bar, before "Oscillator 1".
    explicit ViewMenu(MainWindow& form);

    QMenu* Menu() const { return menu_; }
    QAction* SampleViewItem() const { return sampleView_; }
    // The window, created when first shown.
    SampleView* View() const { return view_; }
    // Opens the Sample View when it was open as the program last ended.
    void RestoreOpenState();

private:
    void ShowSampleView(bool on);

    MainWindow& form_;
    QMenu* menu_;
    QAction* sampleView_;
    SampleView* view_ = nullptr;
};
