// Resource ids: Online services and document exchange.
#pragma once

// ---- Online services ----------------------------------------------------------------------------------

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

// An address of the web services (from the settings or a manifest) that is not https.
#define IDS_INSECURE_ADDRESS 35530
#define IDS_INSECURE_DOWNLOAD 35531

// ---- Compression, export of pages as images, and e-mail ----------------------------------------------

#define IDD_PDF_TO_IMAGE 382
#define IDD_COMPRESS_PDF 487

// The compression dialog and the export dialog (1022: both dialogs' progress bar).
#define IDC_EXCHANGE_PROGRESS 1022
#define IDC_PDF2IMG_COUNTER 1078
#define IDC_COMPRESS_SUCCESS_PICTURE 1384
#define IDC_COMPRESS_FOLDER_PICTURE 1385
#define IDC_COMPRESS_OPEN 1415
#define IDC_COMPRESS_PATH 1417
#define IDC_COMPRESS_RESULT 1418
#define IDC_COMPRESS_PERCENT 1419
#define IDC_COMPRESS_COUNTER 1420

#define IDS_SELECT_DESTINATION 34029
#define IDS_EXPORT_PAGE_COUNTER 34030
#define IDS_CONVERTING_FINISHED 34172
#define IDS_OPEN_FOLDER 34174
#define IDS_COMPRESS_PARTLY 35500
#define IDS_COMPRESS_FAILED 35501
#define IDS_COMPRESS_NONE 35502
#define IDS_COMPRESS_LEFT_OUT 35503
#define IDS_COMPRESS_WRONG_PASSWORD 35504
#define IDS_COMPRESS_REASON_PASSWORD 35505
#define IDS_COMPRESS_REASON_OPEN 35506
#define IDS_COMPRESS_REASON_WRITE 35507
#define IDS_COMPRESS_NO_LIBRARY 35508
#define IDS_EXPORT_PAGES_FAILED 35510
#define IDS_EXPORT_OPEN_FAILED 35511
#define IDS_MAIL_NO_CLIENT 35520
#define IDS_MAIL_FAILED 35521
#define IDS_MAIL_BAD_ADDRESS 35522
#define IDS_MAIL_ATTACHMENT_NAME 35523
#define IDS_MAIL_ATTACHMENT_OPEN 35524
#define IDS_MAIL_NO_THREAD 35525
