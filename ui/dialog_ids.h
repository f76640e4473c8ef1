// Control ids of the Effect Settings (400), Save Settings (100) and Texture
// Controls (300) dialogs, as their templates in resources/ give them.
#pragma once

namespace tessary {

enum DialogId { effectSettingsDialog = 400, saveSettingsDialog = 100, textureControlsDialog = 300 };

enum CommonControlId { okButton = 1, applyButton = 1, cancelButton = 2 };

enum EffectSettingsControlId {
  savedSettingsGroup = 401,
  savedSettingsList = 402,
  saveButton = 403,
  saveAsButton = 404,
  removeButton = 405,
  effectNameLabel = 406,
  reducedView = 407,
  sourceView = 408,
  resultView = 409,
  previewButton = 412,
  firstSliderLabel = 414,  // 414, 415, 416
  firstSlider = 417,       // 417, 418, 419
  firstValueLabel = 420,   // 420, 421, 422
  helpButton = 425,
  controlList = 426,       // takes the place of slider 2
  textureControlsButton = 431,
  smallLogoControl = 442,
  smallBannerControl = 443,
};

enum SaveSettingsControlId { settingNameField = 101, settingNamePrompt = 104 };

enum TextureControlsControlId {
  textureHelpButton = 101,
  scalingBar = 102,
  reliefBar = 103,
  invertBox = 104,
  firstLightButton = 105,  // 105 ... 112, light positions 0 ... 7
  textureTypeList = 113,
  scalingLabel = 114,
  reliefLabel = 115,
};

}  // namespace tessary
