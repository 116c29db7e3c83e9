/*
 * Fills a new graphics object with the panel, captions, knobs, buttons and spectrum at fixed
 * editor coordinates. Controls are drawn in the order they are attached, so the background comes
 * first and a later control covers an earlier one. Controls that edit a value are tied to the
 * plug-in by the parameter index passed to them; the captions and the spectrum have none. Scaling
 * limits, the resize corner and the font follow once the controls are in place.
 */
#include "QuillovarLayout.h"

#include "EditorFont.h"
#include "ModelButton.h"
#include "QuillovarVersion.h"
#include "QuillovarKnob.h"
#include "SlopeControl.h"
#include "SpectrumControl.h"
#include "SwitchButton.h"
#include "platform/graphics/IBitmapControl.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/ITextControl.h"
#include "plugin/QuillovarDefs.h"

using namespace iplug::igraphics;

namespace {
constexpr float kMinDrawScale = 0.75f;
constexpr float kMaxDrawScale = 2.0f;
constexpr float kResizerSize = 18.f; // window px
} // namespace

void redrawAnimationFunc(IControl* pCaller)
{
  pCaller->SetDirty(false, -1);
}

void layoutFunc(IGraphics* g)
{
  g->AttachPanelBackground(IPattern(IColor(255, 28, 29, 33)));

  // If the bitmap cannot be loaded, the plain panel colour remains and the rest of the layout goes
  // on.
  const IBitmap background = g->LoadBitmap("back.png", 1, false, 0);
  if (background.GetAPIBitmap())
    g->AttachControl(new IBitmapControl(0.f, 0.f, background, kNoParameter, EBlend::Default), -1, "");

  const IText versionStyle(16.f, IColor(255, 238, 238, 238), kFontID, EAlign::Near, EVAlign::Middle);
  const IText labelStyle(16.f, IColor(255, 170, 170, 170), kFontID, EAlign::Center, EVAlign::Middle);
  // The final false keeps the given rectangle rather than fitting it to the text.
  auto label = [&](const IRECT& r, const char* text, const IText& style) {
    g->AttachControl(new ITextControl(r, text, style, IColor(0, 0, 0, 0), false), -1, "");
  };
  // The caption first, then the knob: the attach order is the controls' order.
  auto labelledKnob = [&](const IRECT& labelRect, const char* text, const IRECT& knobRect, int paramIdx) {
    label(labelRect, text, labelStyle);
    g->AttachControl(new QuillovarKnob(knobRect, paramIdx), -1, "");
  };

  label(IRECT(710, 540, 810, 560), "Ver" QUILLOVAR_VERSION_STR, versionStyle);
  // The caption box ends at 172 but the knob starts at 165, so the knob lies over its lowest 7 px.
  labelledKnob(IRECT(100, 140, 200, 172), "RESONANCE", IRECT(100, 165, 200, 302), kResonance);
  labelledKnob(IRECT(280, 60, 480, 75), "CUTOFF", IRECT(280, 80, 480, 300), kCutoff);
  labelledKnob(IRECT(500, 150, 570, 165), "ANALOG", IRECT(500, 170, 570, 275), kAnalog);
  label(IRECT(600, 60, 740, 75), "FILTER MODEL", labelStyle);
  g->AttachControl(new ModelButton(IRECT(600, 80, 740, 105), kModel, kModelMoog, "M-Filter"), -1, "");
  g->AttachControl(new ModelButton(IRECT(600, 115, 740, 140), kModel, kModelSEM, "S-Filter"), -1, "");
  g->AttachControl(new ModelButton(IRECT(600, 150, 740, 175), kModel, kModelProphet, "P-Filter"), -1, "");
  g->AttachControl(new ModelButton(IRECT(600, 185, 740, 210), kModel, kModelWasp, "W-Filter"), -1, "");

  IControl* spectrum = g->AttachControl(new SpectrumControl(IRECT(15, 310, 785, 430), kNoParameter, nullptr), -1, "");
  // The spectrum changes without any control being touched, so it has to be kept dirty.
  spectrum->SetAnimation(redrawAnimationFunc);

  labelledKnob(IRECT(40, 445, 110, 460), "INPUT", IRECT(40, 465, 110, 560), kInput);
  labelledKnob(IRECT(130, 445, 200, 460), "DRIVE", IRECT(130, 465, 200, 560), kDrive);
  labelledKnob(IRECT(220, 445, 290, 460), "MIX", IRECT(220, 465, 290, 560), kMix);
  labelledKnob(IRECT(310, 445, 380, 460), "OUTPUT", IRECT(310, 465, 380, 560), kOutput);
  label(IRECT(460, 445, 560, 475), "SLOPE", labelStyle);
  g->AttachControl(new SlopeControl(IRECT(460, 480, 560, 510), kPoles), -1, "");
  g->AttachControl(new SwitchButton(IRECT(620, 480, 720, 510), kBypass, "BYPASS"), -1, "");

  g->SetScaleConstraints(kMinDrawScale, kMaxDrawScale);
  // In Scale mode dragging the corner scales the whole editor within the limits above; the false
  // means that layoutFunc is not run again for it.
  g->AttachCornerResizer(EUIResizerMode::Scale, false, IColor(180, 130, 140, 150), IColor(255, 255, 160, 0),
                         IColor(255, 255, 160, 0), kResizerSize);

  // The fallback is registered under the same id, so the text styles need no second name.
  if (!g->LoadFont(kFontID, "Roboto-Regular.ttf"))
    g->LoadFont(kFontID, "Helvetica", ETextStyle::Normal);
}
