// Tessaphon, the desktop program: the five windows, the main one first.
#include "abouttes.h"
#include "contbeta.h"
#include "error_box.h"
#include "insasets.h"
#include "program.h"
#include "settings.h"
#include "tessaphon.h"

int main(int argc, char** argv)
{
    TessaphonApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaphon"));
    // Closing the main window ends the program, whatever else is open.
    QApplication::setQuitOnLastWindowClosed(false);

    Program prog;
    TForm1 form1(prog);
    prog.Form1 = &form1;
    TAboutTessaphon aboutTessaphon(&form1);
    prog.AboutTessaphon = &aboutTessaphon;
    TSettaggi1 settaggi1(prog, &form1);
    prog.Settaggi1 = &settaggi1;
    TInstrumentSettings instrumentSettings(prog, &form1);
    prog.InstrumentSettings = &instrumentSettings;
    TForm2 form2(&form1);
    prog.Form2 = &form2;

    QObject::connect(&form1, &TForm1::Closed, &app, &QApplication::quit);
    form1.show();
    return QApplication::exec();
}
