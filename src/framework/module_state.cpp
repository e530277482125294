/*
 * Picks the module handle for loading resources: the state that a scope set on this thread, else
 * the module's own static state.
 */
#include "framework/module_state.h"

namespace framework {

namespace {
thread_local ModuleState* t_current = nullptr;
}

ModuleState& StaticModuleState() {
    static ModuleState state{GetModuleHandleA(nullptr)};
    return state;
}

void InitModuleState(HINSTANCE instance) {
    StaticModuleState().instance = instance;
}

HINSTANCE ResourceInstance() {
    const ModuleState* state = t_current != nullptr ? t_current : &StaticModuleState();
    return state->instance;
}

ModuleStateScope::ModuleStateScope(ModuleState& state) : previous_(t_current) {
    t_current = &state;
}

ModuleStateScope::~ModuleStateScope() {
    // Puts back the enclosing scope's state, or null, so nested scopes must end in reverse order.
    t_current = previous_;
}

} // namespace framework
