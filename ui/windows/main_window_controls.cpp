/*
 * Builds the two tables that tie the form's widgets to the instrument: a row for each bound field
 * with the widgets that show it, and a row for each waveform with its two menu items. Both are
 * made afresh on each call and hold bare pointers into the form, so a caller must not use them
 * after the form's widgets are gone.
 */
#include "windows/main_window_controls.h"

#include "ui_main_window.h"

#include "dsp/wave_kind.h"

using namespace tph;

// The place in a row tells the widget's role: after the id come the slider, the check box, the
// factor box and the text beside it. A nullptr marks a role the field lacks, so Osc1Freq has a
// slider and a factor box, PinchPower a slider alone.
std::vector<BoundControl> BoundControls(Ui::MainWindow& u)
{
    using enum ControlId;
    // A widget put in the wrong column may still compile, so check the place as well as the name.
    return {
        {Osc1Freq, u.Osc1FreqSB, nullptr, u.Osc1EBFreq, nullptr},
        {Osc2Freq, u.Osc2FreqSB, nullptr, u.Osc2EBFreq, nullptr},
        {Osc1Ampl, u.O1AmplSB, nullptr, nullptr, u.O1AmpText},
        {Osc2Ampl, u.O2AmplSB, nullptr, nullptr, u.O2AmpText},
        {Osc1EnvOn, nullptr, u.O1EnvCBox, nullptr, nullptr},
        {Osc1Attack, u.O1AttackSB, nullptr, nullptr, u.O1AText},
        {Osc1Decay, u.O1DecaySB, nullptr, nullptr, u.O1DText},
        {Osc2EnvOn, nullptr, u.O2EnvCBox, nullptr, nullptr},
        {Osc2Attack, u.O2AttackSB, nullptr, nullptr, u.O2AText},
        {Osc2Decay, u.O2DecaySB, nullptr, nullptr, u.O2DText},
        {SmoothOn, nullptr, u.SmoCBox, nullptr, nullptr},
        {SmoothPower, u.SmoPower, nullptr, nullptr, u.SmText},
        {PinchOn, nullptr, u.PPCBox, nullptr, nullptr},
        {PinchPower, u.PPPowSB, nullptr, nullptr, nullptr},
        {PinchThreshold, u.PinchThresholdSlider, nullptr, nullptr, nullptr},
        {SlideOn, nullptr, u.SlideEnabledBox, nullptr, nullptr},
        {SlideRatio, u.SliRatio, nullptr, nullptr, u.SText},
        {SlideUpDown, nullptr, u.SliMode, nullptr, nullptr},
        {OverDrive, u.OverDriveSB, nullptr, nullptr, u.OText},
        {Attenuate, u.AttenuateSB, nullptr, nullptr, u.AText},
        {AutoSync, nullptr, u.AAutoSync, nullptr, nullptr},
        {IntMul, nullptr, nullptr, u.IntMul, nullptr},
        {DivFact, nullptr, nullptr, u.DivFact, nullptr},
    };
}

// In each pair oscillator 1's item comes first: index 0 is oscillator 1, index 1 oscillator 2.
std::vector<WaveItem> WaveItems(Ui::MainWindow& u)
{
    return {
        {wkSine, {u.Sine1, u.Sine2}},
        {wkSquare, {u.Square1, u.Square2}},
        {wkSawTooth, {u.SawTooth1, u.SawTooth2}},
        {wkTriangular, {u.Triangular1, u.Triangular2}},
        {wkExponentialTooth, {u.ExponentialTooth1, u.ExponentialTooth2}},
        {wkLogarithmicTooth, {u.LogarithmicTooth1, u.LogarithmicTooth2}},
        {wkSquareDutyCycle, {u.SquareDutyCycle1, u.SquareDutyCycle2}},
        {wkPulse, {u.Pulse1, u.Pulse2}},
        {wkParabolicTooth, {u.ParabolicTooth1, u.ParabolicTooth2}},
        {wkCircular, {u.Circular1, u.Circular2}},
        {wkRampTooth, {u.RampTooth1, u.RampTooth2}},
        {wkNone, {u.None1, u.None2}},
    };
}
