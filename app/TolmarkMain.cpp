// The program's single application object, built before the entry point runs.
#include "app/QuandorApp.h"

CQuandorApp theApp;
