// The built-in modules, created at start-up in this order: "SelectText", "EditContent",
// "module_annotation", "Signature".
#pragma once
#include "annotations/IQndEdt_Module.h"

const QndEdt_ModuleFactory* GetModuleFactoryTable(int* count);
