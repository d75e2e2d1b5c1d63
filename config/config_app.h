#pragma once
// The settings program: runs its one dialog, then ends.
#include "platform/dialog/application.h"

class CConfigApp : public plat::Application {
 public:
  bool InitInstance() override;
};
