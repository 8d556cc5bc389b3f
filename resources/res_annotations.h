// Resource ids: Annotations, links and signatures.
#pragma once

// The annotation context menu ("AnnotContext") and its commands.
#define IDR_ANNOT_CONTEXT 362
#define ID_ANNOT_PROPERTIES 32795
#define ID_ANNOT_COPY 32796
#define ID_ANNOT_CUT 32797
#define ID_ANNOT_PASTE 32798
#define ID_ANNOT_OPEN_POPUP 32802
#define ID_ANNOT_DELETE 32803

// The text-selection context menu ("SelectText") and its commands.
#define IDR_SELECT_TEXT_MENU 119
#define ID_SELECT_DESELECT_ALL 57633
#define ID_SELECT_HIGHLIGHT 32917
#define ID_SELECT_UNDERLINE 32918
#define ID_SELECT_STRIKEOUT 32919

// Cursors of the annotation tools and handlers.
#define IDC_ANNOT_ARROW 329
#define IDC_ANNOT_ERASER 338
#define IDC_ANNOT_MARKUP 339
#define IDC_ANNOT_SHAPE 326
#define IDC_ANNOT_MOVE 333
#define IDC_ANNOT_SIZE_NESW 334
#define IDC_ANNOT_SIZE_NS 335
#define IDC_ANNOT_SIZE_NWSE 336
#define IDC_ANNOT_SIZE_WE 337
#define IDC_ANNOT_INK 518

// Names of the annotation types (32949 to 32976, and 32978).
#define IDS_ANNOT_TYPE_FIRST 32949

// Links: the "Link" dialog, the two trust prompts, the link's context menu ("LinkAnnot"), the
// link tool's and the link hand's cursors, and their texts.
#define IDD_LINK_SETTING 503
#define IDD_TRUST_LAUNCH_FILE 508
#define IDD_TRUST_WEB_SITE 510
#define IDR_LINK_CONTEXT 507
#define ID_LINK_DELETE 32945
#define ID_LINK_EDIT 32946
#define IDC_LINK_CROSS IDC_ANNOT_SHAPE  // one cursor for drawing a shape and a link
#define IDC_LINK_HAND 506
#define IDC_LINK_BROWSE 1027
#define IDC_LINK_WEB_ADDRESS 1012
#define IDC_LINK_FILE_PATH 1013
#define IDC_LINK_BORDER_LIST 1163
#define IDC_LINK_THICKNESS_LIST 1164
#define IDC_LINK_HIGHLIGHT_LIST 1165
#define IDC_LINK_COLOR 1304
#define IDC_LINK_VISIBLE 1424
#define IDC_LINK_GOTO_VIEW 1438
#define IDC_LINK_OPEN_WEB 1439
#define IDC_LINK_OPEN_FILE 1443
#define IDC_LINK_OPTION_GROUP 1449
#define IDC_LINK_LOOK_GROUP 1440
#define IDC_LINK_BORDER_LABEL 1441
#define IDC_LINK_THICKNESS_LABEL 1442
#define IDC_LINK_HIGHLIGHT_LABEL 1450
#define IDC_LINK_COLOR_LABEL 1448
#define IDC_TRUST_FILE_TEXT 1444
#define IDC_TRUST_FILE_LABEL 1445
#define IDC_TRUST_FILE_PATH 1446
#define IDC_TRUST_WEB_TEXT 1447
#define IDS_LINK_NEXT 34239
#define IDS_LINK_BORDER_FIRST 34240  // "Solid", "Dashed", "Underline"
#define IDS_LINK_HIGHLIGHT_FIRST 34243  // "None", "Invert", "Outline", "Push"
#define IDS_LINK_REFUSED_ADDRESS 34500
#define IDS_LINK_REFUSED_FILE 34501

// Placed signatures: their context menu ("EditSign").
#define IDR_SIGN_CONTEXT 457
#define ID_SIGN_REMOVE 32902

// The New Signature dialog.
#define IDD_NEW_SIGNATURE 455
#define IDC_SIGN_TYPE 1368
#define IDC_SIGN_DRAW 1028
#define IDC_SIGN_IMAGE 1029
#define IDC_SIGN_AREA 1366
#define IDC_SIGN_CLEAR 1367
#define IDS_SIGN_IMAGE_FILTER 34088
#define IDS_SIGN_FAILED 34502
