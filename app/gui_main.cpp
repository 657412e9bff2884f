// Tessaphon, the desktop program: the command line first, then the five
// windows, the main one first.
#include "windows/about_window.h"
#include "windows/contributors_window.h"
#include "dialogs/error_box.h"
#include "gui_options.h"
#include "desktop/settings_file.h"
#include "gui_start.h"
#include "windows/instrument_settings_window.h"
#include "edit/program.h"
#include "windows/shape_editor.h"
#include "windows/main_window.h"
#include "menus/view_menu.h"

#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <string>

// Exit status is 0 after help or version, 2 for a usage error and 1 without a display; otherwise
// it is what the event loop returns.
int main(int argc, char** argv)
{
    // Decoded by hand because QCoreApplication::arguments() needs an application object, and none
    // exists until OpenApplication.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const GuiOptions options = ParseGuiOptions(arguments);
    switch (options.action) {
    case GuiOptions::Action::Help:
        std::fputs(qPrintable(GuiUsageText()), stdout);
        return 0;
    case GuiOptions::Action::Version:
        std::printf("%s\n", qPrintable(GuiVersionText()));
        return 0;
    case GuiOptions::Action::UsageError:
        std::fprintf(stderr, "tessaphon: %s\n%s", qPrintable(options.error), qPrintable(GuiUsageText()));
        return 2;
    case GuiOptions::Action::Run:
        break;
    }
    // Tested before Qt is started, so that a missing display ends in this one line and an ordinary
    // exit status.
    if (!DisplayNamed(options)) {
        std::fputs("tessaphon: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
                   stderr);
        return 1;
    }
    const std::string file = options.file.isEmpty() ? std::string() : RawArgument(argc, argv, options.file);

    // A default-constructed QSettings finds its storage through these two names, so they are set
    // before the settings file is checked.
    QApplication::setOrganizationName(QStringLiteral("Tessaphon"));
    QApplication::setApplicationName(QStringLiteral("Tessaphon"));
    QApplication::setDesktopFileName(QStringLiteral(TPH_APP_ID));
    std::unique_ptr<TessaphonApplication> app = OpenApplication(argc, argv, MainWindow::CentralSize());
    const QString settingsProblem = CheckSettingsFile();
    if (!settingsProblem.isEmpty())
        std::fprintf(stderr, "tessaphon: %s\n", settingsProblem.toLocal8Bit().constData());
    QIcon icon;
    // Size and application id form the resource path, as in ":/icons/48/" followed by the id and
    // ".png". TPH_APP_ID must be a string literal, since the preprocessor's neighbours are joined
    // at compile time.
    for (const char* size : {"48", "256"})
        icon.addFile(QStringLiteral(":/icons/%1/" TPH_APP_ID ".png").arg(QLatin1String(size)));
    QApplication::setWindowIcon(icon);
    // Closing the main window ends the program, whatever else is open.
    QApplication::setQuitOnLastWindowClosed(false);

    // Order matters: locals are destroyed in reverse, so the four later windows go before form1,
    // whose address they were given, then prog, which the windows refer to, and the application
    // last.
    Program prog;
    MainWindow form1(prog);
    prog.Main = &form1;
    AboutWindow aboutTessaphon(&form1);
    prog.About = &aboutTessaphon;
    ShapeEditor settaggi1(prog, &form1);
    prog.Shape = &settaggi1;
    InstrumentSettingsWindow instrumentSettings(prog, &form1);
    prog.InstrumentSettings = &instrumentSettings;
    ContributorsWindow form2(&form1);
    prog.Contributors = &form2;

    // With quitting on the last closed window turned off, this connection carries the main
    // window's closing to the event loop.
    QObject::connect(&form1, &MainWindow::Closed, app.get(), &QApplication::quit);
    form1.show();
    // Once the main window has its place, which the view stands beside.
    QTimer::singleShot(0, &form1, [&form1] { form1.Views()->RestoreOpenState(); });
    // Once the window is up, so that an error box has it to stand on.
    if (!settingsProblem.isEmpty())
        QTimer::singleShot(0, &form1, [settingsProblem] { ShowErrorBox(settingsProblem.toStdString()); });
    // The name is captured by value for the later call. Passing form1 as context drops the call
    // should the window be destroyed first.
    if (!file.empty())
        QTimer::singleShot(0, &form1, [&form1, file] { Guarded([&] { form1.OpenInstrumentFile(file); }); });
    return QApplication::exec();
}
