#pragma once
// The settings dialog's template and the ids of its buttons.
#include "platform/dialog/dialog_template.h"

enum ConfigControlId {
  IDC_CHECK_BGM = 1001,
  IDC_CHECK_SOUND_EFFECTS = 1002,
  IDC_RADIO_AI_SLOW = 1003,
  IDC_RADIO_AI_FAST = 1004,
  IDC_RADIO_SCROLL_FAST = 1005,
  IDC_RADIO_SCROLL_SLOW = 1006,
  IDC_RADIO_AUTO_ON = 1007,
  IDC_RADIO_AUTO_OFF = 1008,
  IDC_CHECK_SKIP_CONFIG = 1009,
};

const plat::DialogTemplate& ConfigDialogTemplate();
