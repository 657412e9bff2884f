// The window program's command line, read before any window system is
// touched, so --help and --version work without a display.
#pragma once

#include <QString>
#include <QStringList>

#include <string>

struct GuiOptions {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    QString file;     // the instrument to open at start, empty for none
    QString platform; // Qt's own -platform option, passed on to Qt
    QString error; // for UsageError: what was wrong, one line
};

// `arguments` as QCoreApplication::arguments() gives them, program first.
GuiOptions ParseGuiOptions(const QStringList& arguments);

QString GuiUsageText();   // the usage line and the options, for --help
QString GuiVersionText(); // "tessaphon 0.93"

// Whether the Qt platform about to be loaded can be reached at all: false
// only when it would be X11 or Wayland and neither display is named.
bool DisplayNamed(const GuiOptions& options);

// The command-line word as the system gave it (a file name need not be
// valid UTF-8), found by its decoded form; the encoded form when absent.
std::string RawArgument(int argc, char** argv, const QString& decoded);
