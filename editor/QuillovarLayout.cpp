#include "QuillovarLayout.h"

#include "ModelButton.h"
#include "QuillovarKnob.h"
#include "SlopeControl.h"
#include "SpectrumControl.h"
#include "SwitchButton.h"
#include "plugin/Quillovar.h"
#include "platform/graphics/IBitmapControl.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/ITextControl.h"

using namespace iplug::igraphics;

namespace {
constexpr float kMinDrawScale = 0.75f;
constexpr float kMaxDrawScale = 2.0f;
constexpr float kResizerSize = 18.f; // window px
constexpr const char* kFontID = "Roboto-Regular";
} // namespace

void redrawAnimationFunc(IControl* pCaller)
{
  pCaller->SetDirty(false, -1);
}

void layoutFunc(IGraphics* g)
{
  g->AttachPanelBackground(IPattern(IColor(255, 28, 29, 33)));

  const IBitmap background = g->LoadBitmap("back.png", 1, false, 0);
  if (background.GetAPIBitmap())
    g->AttachControl(new IBitmapControl(0.f, 0.f, background, kNoParameter, EBlend::Default), -1, "");

  const IText versionStyle(16.f, IColor(255, 238, 238, 238), kFontID, EAlign::Near, EVAlign::Middle);
  const IText labelStyle(16.f, IColor(255, 170, 170, 170), kFontID, EAlign::Center, EVAlign::Middle);
  auto label = [&](const IRECT& r, const char* text, const IText& style) {
    g->AttachControl(new ITextControl(r, text, style, IColor(0, 0, 0, 0), false), -1, "");
  };

  label(IRECT(710, 540, 810, 560), "Ver1.2.1", versionStyle);
  label(IRECT(100, 140, 200, 172), "RESONANCE", labelStyle);
  g->AttachControl(new QuillovarKnob(IRECT(100, 165, 200, 302), kResonance), -1, "");
  label(IRECT(280, 60, 480, 75), "CUTOFF", labelStyle);
  g->AttachControl(new QuillovarKnob(IRECT(280, 80, 480, 300), kCutoff), -1, "");
  label(IRECT(500, 150, 570, 165), "ANALOG", labelStyle);
  g->AttachControl(new QuillovarKnob(IRECT(500, 170, 570, 275), kAnalog), -1, "");
  label(IRECT(600, 60, 740, 75), "FILTER MODEL", labelStyle);
  g->AttachControl(new ModelButton(IRECT(600, 80, 740, 105), kModel, kModelMoog, "M-Filter"), -1, "");
  g->AttachControl(new ModelButton(IRECT(600, 115, 740, 140), kModel, kModelSEM, "S-Filter"), -1, "");
  g->AttachControl(new ModelButton(IRECT(600, 150, 740, 175), kModel, kModelProphet, "P-Filter"), -1, "");
  g->AttachControl(new ModelButton(IRECT(600, 185, 740, 210), kModel, kModelWasp, "W-Filter"), -1, "");

  IControl* spectrum = g->AttachControl(new SpectrumControl(IRECT(15, 310, 785, 430), kNoParameter, nullptr), -1, "");
  spectrum->SetAnimation(redrawAnimationFunc);

  label(IRECT(40, 445, 110, 460), "INPUT", labelStyle);
  g->AttachControl(new QuillovarKnob(IRECT(40, 465, 110, 560), kInput), -1, "");
  label(IRECT(130, 445, 200, 460), "DRIVE", labelStyle);
  g->AttachControl(new QuillovarKnob(IRECT(130, 465, 200, 560), kDrive), -1, "");
  label(IRECT(220, 445, 290, 460), "MIX", labelStyle);
  g->AttachControl(new QuillovarKnob(IRECT(220, 465, 290, 560), kMix), -1, "");
  label(IRECT(310, 445, 380, 460), "OUTPUT", labelStyle);
  g->AttachControl(new QuillovarKnob(IRECT(310, 465, 380, 560), kOutput), -1, "");
  label(IRECT(460, 445, 560, 475), "SLOPE", labelStyle);
  g->AttachControl(new SlopeControl(IRECT(460, 480, 560, 510), kPoles), -1, "");
  g->AttachControl(new SwitchButton(IRECT(620, 480, 720, 510), kBypass, "BYPASS"), -1, "");

  g->SetScaleConstraints(kMinDrawScale, kMaxDrawScale);
  g->AttachCornerResizer(EUIResizerMode::Scale, false, IColor(180, 130, 140, 150), IColor(255, 255, 160, 0),
                         IColor(255, 255, 160, 0), kResizerSize);

  if (!g->LoadFont(kFontID, "Roboto-Regular.ttf"))
    g->LoadFont(kFontID, "Helvetica", ETextStyle::Normal);
}
