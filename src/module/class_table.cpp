/*
 * Ties the add-in class to the functions that register it, make its class object and make its
 * instances; code that walks the table stops at the null CLSID.
 */
#include "module/class_table.h"

#include "module/class_factory.h"
#include "module/class_registration.h"

#include "host/ds_add_in.h"

#include "guids.h"
#include "product_names.h"
#include "resource.h"

namespace eolwise {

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
        return WriteClassRegistration(CLSID_DSAddIn, EOLWISE_PROG_ID,
                                      EOLWISE_VERSION_INDEPENDENT_PROG_ID, IDS_PROJNAME,
                                      ThreadingBoth);
    }
    return RemoveClassRegistration(CLSID_DSAddIn, EOLWISE_PROG_ID,
                                   EOLWISE_VERSION_INDEPENDENT_PROG_ID);
}

HRESULT CreateDSAddInInstance(IUnknown* outer, REFIID iid, void** out) {
    if (outer != nullptr) {
        // ClassFactory::CreateInstance lets an outer object through when IID_IUnknown is asked
        // for, so this check is what refuses aggregation in that case.
        return CLASS_E_NOAGGREGATION;
    }
    return CreateDSAddIn(iid, out);
}

} // namespace eolwise
