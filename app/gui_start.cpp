#include "gui_start.h"

#include "desktop/window_place.h"

#include <QMenuBar>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Qt reports a display it cannot open over several lines and then aborts;
// the first of its platform lines says why, and is all the user is shown.
QString firstPlatformLine;
QtMessageHandler previousHandler = nullptr;

void StartHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const bool platform = context.category && QByteArray(context.category).startsWith("qt.qpa");
    if (type == QtFatalMsg) {
        const QString why = firstPlatformLine.isEmpty() ? message.section(QLatin1Char('\n'), 0, 0) : firstPlatformLine;
        std::fprintf(stderr, "tessaphon: cannot open the display (%s)\n", why.toLocal8Bit().constData());
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (platform) {
        if (firstPlatformLine.isEmpty() && type != QtDebugMsg && type != QtInfoMsg)
            firstPlatformLine = message;
        return;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

std::unique_ptr<TessaphonApplication> Create(int& argc, char** argv)
{
    firstPlatformLine.clear();
    previousHandler = qInstallMessageHandler(StartHandler);
    auto app = std::make_unique<TessaphonApplication>(argc, argv);
    qInstallMessageHandler(previousHandler);
    return app;
}

} // namespace

double FittingScaleFactor(QSize needed, QSize available, double devicePixelRatio, double currentFactor)
{
    if (devicePixelRatio <= 1.0 || needed.isEmpty() || available.isEmpty())
        return 0;
    const double fit = std::min(double(available.width()) / needed.width(),
                                double(available.height()) / needed.height());
    if (fit >= 1.0)
        return 0;
    // Never below the screen's own pixels: a factor that fits at 1 device
    // pixel per logical one is as small as it gets.
    return std::max(currentFactor * fit, currentFactor / devicePixelRatio);
}

std::unique_ptr<TessaphonApplication> OpenApplication(int& argc, char** argv, QSize central)
{
    // The first application object takes Qt's options out of argv; a second
    // one needs them too. Both must outlive the objects, hence static.
    static std::vector<char*> original(argv, argv + argc + 1);
    static int originalCount = argc;
    std::unique_ptr<TessaphonApplication> app = Create(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return app;
    int menuHeight = 0;
    {
        QMenuBar bar;
        bar.addMenu(QStringLiteral("&File"));
        menuHeight = bar.sizeHint().height();
    }
    const QSize needed(central.width() + kBorderAllowance, central.height() + menuHeight + kTitleAllowance);
    bool ok = false;
    double current = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    if (!ok || current <= 0)
        current = 1.0;
    const double factor =
        FittingScaleFactor(needed, screen->availableGeometry().size(), screen->devicePixelRatio(), current);
    if (factor <= 0)
        return app;
    app.reset();
    qputenv("QT_SCALE_FACTOR", QByteArray::number(factor, 'f', 3));
    return Create(originalCount, original.data());
}
