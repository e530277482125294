#include "module/add_in_app.h"

#include "module/class_table.h"
#include "module/server_module_record.h"

#include "framework/module_state.h"
#include "settings/editorconfig_setting.h"
#include "settings/git_attributes_setting.h"
#include "settings/mode_setting.h"

namespace eolwise {

BOOL AddInApp::InitInstance() {
    LoadModeFromRegistry();
    LoadEditorConfigSettingFromRegistry();
    LoadGitAttributesSettingFromRegistry();
    StartServerModule(framework::StaticModuleState().instance, ClassTable);
    return TRUE;
}

int AddInApp::ExitInstance() {
    SaveModeToRegistry();
    SaveEditorConfigSettingToRegistry();
    SaveGitAttributesSettingToRegistry();
    StopServerModule();
    return 0;
}

} // namespace eolwise
