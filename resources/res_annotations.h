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

// Names of the annotation types (32949 to 32976, and 32978).
#define IDS_ANNOT_TYPE_FIRST 32949
