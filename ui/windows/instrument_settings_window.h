// The instrument/sample settings: the sample's name and length, written
// straight into the record.
#pragma once

#include "edit/program.h"

#include <QDialog>

#include <memory>

namespace Ui {
class InstrumentSettingsWindow;
}

class InstrumentSettingsWindow : public QDialog {
    Q_OBJECT
public:
    // Loads the controls from the instrument, once (FormCreate).
    explicit InstrumentSettingsWindow(Program& prog, QWidget* parent = nullptr);
    ~InstrumentSettingsWindow() override;

    void FormCreate();
    // Shows what the record holds now, after a change made elsewhere (an
    // instrument opened, the synth reset, ...), and stores nothing.
    void Refresh();
    void InstrNameChange();
    void ISLenSBChange();
    void B025Click();
    void B050Click();
    void B100Click();
    void B150Click();
    void B200Click();
    void B300Click();
    void BGUS1Click();
    void BGUS2Click();
    void BGUS3Click();
    void DoneClick();

    Ui::InstrumentSettingsWindow* form() const { return ui_.get(); }

private:
    void Preset(long double seconds, int position);
    void SetLengthLabel();

    Program& prog_;
    std::unique_ptr<Ui::InstrumentSettingsWindow> ui_;
    // The window's own settings of its controls store nothing: a preset's
    // move of the bar keeps the preset's length, a refresh keeps the record's.
    bool quiet_ = false;
};
