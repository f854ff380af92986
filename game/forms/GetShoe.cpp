// The empty shoe a knocked shoe pudro throws up: for now the carried item as the hold parent makes
// it; riding it comes with the mounts.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

void qvl_Object_obj_getshoe_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
}
