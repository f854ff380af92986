// The handlers of the shots' test objects.
#include "kit/Kit.h"
#include "qvl_module.h"

// The tough enemy hardens before its defeat runs.
void qvl_Object_obj_test_toughenemy_Other_10(CInstance* self, CInstance* other) {
    kit::Set(self, V::hardness, 100);
    kit::EventInherited(self, other);
}
