#include "module/class_table.h"

#include "module/class_factory.h"
#include "module/class_registration.h"

#include "host/ds_add_in.h"

#include "guids.h"
#include "resource.h"

namespace eolwise {

namespace {

constexpr char kProgId[] = "Eolwise.DSAddIn.1";
constexpr char kVersionIndependentProgId[] = "EOLWISE Developer Studio Add-in";

} // namespace

ClassEntry ClassTable[] = {
    {&CLSID_DSAddIn,
     &DSAddInRegistration,
     &ClassFactory::Create,
     &CreateDSAddInInstance,
     {nullptr}},
    {nullptr, nullptr, nullptr, nullptr, {nullptr}},
};

HRESULT DSAddInRegistration(bool doRegister) {
    if (doRegister) {
        return WriteClassRegistration(CLSID_DSAddIn, kProgId, kVersionIndependentProgId,
                                      IDS_PROJNAME, ThreadingBoth);
    }
    return RemoveClassRegistration(CLSID_DSAddIn, kProgId, kVersionIndependentProgId);
}

HRESULT CreateDSAddInInstance(IUnknown* outer, REFIID iid, void** out) {
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    return CreateDSAddIn(iid, out);
}

} // namespace eolwise
