#pragma once

// The filter models, in the order of the Model parameter's values.
enum EFilterModel { kModelMoog = 0, kModelSEM, kModelProphet, kModelWasp, kNumModels };
