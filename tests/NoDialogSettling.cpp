// Linked into every test program: the error dialog's settling pause is for a window the user
// watches; the tests show none, so each error they provoke costs no pause.
#include "Support/Support_Dialog.h"

namespace {
const bool g_noSettling = (ErrorDialog_SetSettleMs(0), true);
}  // namespace
