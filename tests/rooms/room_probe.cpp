// A program of one room that calls into a room it may not use: PROBE picks the call. Each must
// fail to link, since the room's library brings in only what the room may include.

#if PROBE == 1
#include "convert/line_ending_transforms.h"
#define REACH eolwise::ConvertToUnix(nullptr, 0, nullptr)
#elif PROBE == 2
#include "settings/mode_setting.h"
#define REACH eolwise::LoadModeFromRegistry()
#elif PROBE == 3
#include "host/ds_add_in.h"
#define REACH eolwise::CreateDSAddIn(IID_IUnknown, nullptr)
#elif PROBE == 4
#include "module/class_objects.h"

#include <unknwn.h>
#define REACH eolwise::GetClassObject(IID_IUnknown, IID_IUnknown, nullptr)
#endif

int main() {
    REACH;
    return 0;
}
