// Resource ids: Printing.
#pragma once

#define IDD_PRINT_PROGRESS 319
#define IDC_PRINT_PROGRESS_BAR 1022
#define IDC_PRINT_PROGRESS_TEXT 1023

// Texts of the language section "QndPDFEdt".
#define IDS_PRINT_PROGRESS 160
#define IDS_PRINT_PAGES_FAILED 161
