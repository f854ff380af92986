/*
 * Defines the single global RunValues, which starts from the defaults in the struct's member
 * initializers.
 */
#include "Run/Run_Values.h"

RunValues g_RunValues;
