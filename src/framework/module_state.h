#pragma once

// Which module's resources are current: strings, dialogs and bitmaps load from the module whose
// state is current on this thread. Every entry from outside makes its own module current for
// its duration with a ModuleStateScope.

#include <windows.h>

namespace framework {

struct ModuleState {
    HINSTANCE instance = nullptr;
};

// The state of the module that this code is linked into. Its instance is set at the module's
// start; until then it is the process's main program.
ModuleState& StaticModuleState();
void InitModuleState(HINSTANCE instance);

// The instance resources load from: the current state's, else this module's.
HINSTANCE ResourceInstance();

class ModuleStateScope {
public:
    explicit ModuleStateScope(ModuleState& state);
    ~ModuleStateScope();
    ModuleStateScope(const ModuleStateScope&) = delete;
    ModuleStateScope& operator=(const ModuleStateScope&) = delete;

private:
    ModuleState* previous_;
};

// Makes this module's state current until the end of the enclosing scope.
#define MANAGE_MODULE_STATE()                                                                      \
    ::framework::ModuleStateScope moduleStateScope_(::framework::StaticModuleState())

} // namespace framework
