/*
 * Reads the command line with Qt's parser but without an application object, and answers what must
 * be known before one is created. Describe sets up the parser for both ParseGuiOptions and
 * GuiUsageText, so parsing and help cannot drift apart. The parsed result then feeds the other two
 * helpers: DisplayNamed takes its platform, and RawArgument takes its file name to find the
 * original bytes.
 */
#include "gui_options.h"

#include <QCommandLineParser>

namespace {

// One parser setup for the parse and the help text.
void Describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Tessaphon, a synthesiser that makes instrument samples.\n"
        "FILE.tph, when given, is opened at start as File > Open Instrument would;\n"
        "so is a sample that carries its patch (a WAVE file written with it)."));
    // Qt's options are customarily written with one dash. In the parser's default mode "-platform"
    // would be split into the letters p, l, a and so on; the price is that "-hv" no longer means
    // -h -v.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Show this help and exit.")));
    parser.addOption(QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                                        QStringLiteral("Show the version and exit.")));
    // Qt's own options are taken from the command line by the application
    // object later; they are accepted here and not listed.
    for (const char* name : {"platform", "platformtheme", "platformpluginpath", "plugin", "display", "style",
                             "stylesheet", "session", "qwindowgeometry", "qwindowicon", "qwindowtitle"}) {
        // The value name makes the parser consume the next word. Without it the "xcb" of
        // "-platform xcb" would count as a positional argument, and so as the instrument file.
        QCommandLineOption qt(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }
    // Takes no value, so in "-reverse a.tph" the second word remains the file.
    QCommandLineOption reverse(QStringLiteral("reverse"));
    reverse.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(reverse);
    parser.addPositionalArgument(QStringLiteral("FILE.tph"), QStringLiteral("An instrument file to open."),
                                 QStringLiteral("[FILE.tph]"));
}

} // namespace

GuiOptions ParseGuiOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    Describe(parser);
    GuiOptions options;
    // parse() reports failure to the caller, where process() would print and exit by itself. An
    // unknown option fails here even beside --help.
    if (!parser.parse(arguments)) {
        options.action = GuiOptions::Action::UsageError;
        options.error = parser.errorText();
        return options;
    }
    // Help goes before version, and both before the file count: "--help a b" shows the help rather
    // than an error.
    if (parser.isSet(QStringLiteral("help"))) {
        options.action = GuiOptions::Action::Help;
        return options;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        options.action = GuiOptions::Action::Version;
        return options;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        options.action = GuiOptions::Action::UsageError;
        options.error = QStringLiteral("Only one instrument file can be opened, not %1.").arg(files.size());
        return options;
    }
    if (!files.isEmpty())
        options.file = files.front();
    options.platform = parser.value(QStringLiteral("platform"));
    return options;
}

QString GuiUsageText()
{
    QCommandLineParser parser;
    Describe(parser);
    // helpText() names the program from the running application; the
    // command is always called tessaphon.
    QString text = parser.helpText();
    // Only the first line is replaced; mid(end) starts at its line break, which keeps the new
    // usage line apart from the rest.
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return QStringLiteral("Usage: tessaphon [--help] [--version] [FILE.tph]") + text.mid(end);
}

QString GuiVersionText() { return QStringLiteral("tessaphon " TPH_VERSION); }

bool DisplayNamed(const GuiOptions& options)
{
    // The option wins over the environment variable. A platform such as "offscreen" passes without
    // a display, while "xcb", "wayland-egl" or no name at all requires one of the two variables to
    // be non-empty.
    const QByteArray platform =
        options.platform.isEmpty() ? qgetenv("QT_QPA_PLATFORM") : options.platform.toLocal8Bit();
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

std::string RawArgument(int argc, char** argv, const QString& decoded)
{
    // Starts at 1 to skip the program's name; if two words decode alike, the first is returned.
    for (int i = 1; i < argc; ++i)
        if (QString::fromLocal8Bit(argv[i]) == decoded)
            return argv[i];
    return decoded.toLocal8Bit().toStdString();
}
