/*
 * Collects the factory functions of the built-in modules into one fixed table that start-up reads
 * through GetModuleFactoryTable.
 */
#include "app/ModuleTable.h"

#include "annotations/AnnotModule.h"
#include "annotations/SignatureModule.h"
#include "document/SelectTextModule.h"
#include "editcontent/EditContentModule.h"

namespace {
// The modules are created in the order of this array.
const QndEdt_ModuleFactory kFactories[] = {
    &CreateSelectTextModule,
    &CreateEditContentModule,
    &CreateAnnotModule,
    &CreateSignatureModule,
};
}  // namespace

// The count is worked out from the array size, so it is 4 here, and the returned pointer stays
// valid for the life of the program.
const QndEdt_ModuleFactory* GetModuleFactoryTable(int* count) {
  *count = static_cast<int>(sizeof(kFactories) / sizeof(kFactories[0]));
  return kFactories;
}
