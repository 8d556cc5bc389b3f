// Resource ids: Online services and document exchange.
#pragma once

// The conversion and OCR progress dialog (373).
#define IDD_OCR_PROGRESS 373
#define IDC_OCR_PROGRESS 1022
#define IDC_OCR_STATUS 1069
#define IDC_OCR_SUCCESS_PICTURE 1384
#define IDC_OCR_FOLDER_PICTURE 1385
#define IDC_OCR_OPEN_FOLDER 1415
#define IDC_OCR_PATH 1417
#define IDS_OCR_FAILED 34015
#define IDS_OCR_ANALYZING 34016
#define IDS_OCR_CONVERTING 34017
#define IDS_OCR_SAVING 34018
#define IDS_CONVERT_TITLE_FIRST 34019
#define IDS_CONVERT_FAILED 34131

// The update prompt (495) and the installer's download (497).
#define IDD_UPDATE_PROMPT 495
#define IDD_DOWNLOAD_UPDATER 497
#define IDC_UPDATE_PROMPT_TEXT 1374
#define IDC_DOWNLOAD_PROGRESS 1022
#define IDC_DOWNLOAD_STATUS 1421
#define IDC_DOWNLOAD_PERCENT 1422

// The home page's online conversion and batch jobs.
#define IDS_PDF_FILTER 34104
#define IDS_SPLIT_FINISHED 34107
#define IDS_HOME_CONVERTING 34108
#define IDS_SAME_FOLDER_TARGET 34133
#define IDS_CONVERTING_FINISHED 34172
