// The shape editor: edits one oscillator's Parameter 1, Upper and Lower, and
// reshapes a working copy of its wavetable that OK writes back.
#pragma once

#include "edit/program.h"
#include "dsp/real48.h"
#include "core/wavetable.h"

#include <QDialog>

#include <cstdint>
#include <memory>

namespace Ui {
class ShapeEditor;
}

class WaveBox;

class ShapeEditor : public QDialog {
    Q_OBJECT
public:
    explicit ShapeEditor(Program& prog, QWidget* parent = nullptr);
    ~ShapeEditor() override;

    // The openers behind the main window's two "More Settings..." buttons:
    // choose the oscillator, keep its three settings for Cancel, show.
    void OpenFor(int osc);

    // Handlers, public so tests and the main window can drive them.
    void FormShow();
    void Settaggi1OnActivate();
    void R1SBChange();
    void Bool1CBClick();
    void Bool2CBClick();
    void PropStretchSBChange();
    void CustStretchSBChange();
    void MirrorButtonClick();
    void ReverseButtonClick();
    void BellButtonClick();
    void ResetBClick();
    void DoneButtonClick();
    void CancelButtonClick();
    void LoadWorkTable();
    void DrawWorkTable();

    // State, readable for tests.
    int EditOsc() const { return editOsc_; }
    std::uint8_t EditKind() const { return editKind_; }
    float Param1Scale() const { return param1Scale_; }
    const tph::WaveTable* WorkTable() const { return workTable_.get(); }
    Ui::ShapeEditor* form() const { return ui_.get(); }
    WaveBox* SettingPBox() const;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    const tph::WaveTable& EditTable() const;
    void Refresh(); // refill, then draw
    void ReleaseWorkTable();
    // From showing to hiding the dialog works on a copy: everything it
    // changes is one step, and nothing replaces the whole state meanwhile.
    void HoldEditor();

    Program& prog_;
    std::unique_ptr<Ui::ShapeEditor> ui_;
    int editOsc_ = 1;
    std::uint8_t editKind_ = 0;
    std::unique_ptr<tph::WaveTable> workTable_;
    float param1Scale_ = 0.0f;
    tph::Real48 savedParam1_{};
    tph::Boolean savedUpper_ = 0;
    tph::Boolean savedLower_ = 0;
    bool shown_ = false; // from FormShow to the hide that releases the copy
};
