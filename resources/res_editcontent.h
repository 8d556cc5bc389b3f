// Resource ids: Page content editing.
#pragma once

// Cursors: a small black arrow over objects; a circle with a plus where "Add Text" makes a
// paragraph.
#define IDC_OBJECT_ARROW 329
#define IDC_ADD_TEXT 411

// Context menus of the "EditPara" tool: a multiple selection, a paragraph or empty page area, an
// image.
#define IDR_EDIT_MULTISEL_MENU 428
#define IDR_EDIT_CONTEXT_MENU 429
#define IDR_EDIT_IMAGE_MENU 430

#define ID_MULTISEL_DELETE 32825
#define ID_MULTISEL_SELECT_ALL 32826
#define ID_MULTISEL_DESELECT_ALL 32827
#define ID_EDITCTX_CUT 32834
#define ID_EDITCTX_COPY 32835
#define ID_EDITCTX_PASTE 32836
#define ID_EDITCTX_DELETE 32837
#define ID_EDITCTX_SELECT_ALL 32838
#define ID_EDITCTX_DESELECT_ALL 32839
#define ID_EDITCTX_ADD_TEXT 32840
#define ID_EDITCTX_ADD_IMAGE 32841
#define ID_IMGCTX_CUT 32842
#define ID_IMGCTX_COPY 32843
#define ID_IMGCTX_DELETE 32844
#define ID_IMGCTX_CROP 32846
#define ID_IMGCTX_EXPORT 32847
#define ID_IMGCTX_REPLACE 32848
#define ID_IMGCTX_ROTATE_LEFT 32849
#define ID_IMGCTX_ROTATE_RIGHT 32850
#define ID_IMGCTX_SEND_BACK 32851
#define ID_IMGCTX_BRING_TOP 32852

// The image property view's actions and their tooltips.
#define ID_IMAGE_CROP 33491
#define ID_IMAGE_EXPORT 33492
#define ID_IMAGE_REPLACE 33493
#define ID_IMAGE_DELETE 33494
#define IDS_IMAGE_CROP_TIP 33495
#define IDS_IMAGE_EXPORT_TIP 33496
#define IDS_IMAGE_REPLACE_TIP 33497
#define IDS_IMAGE_DELETE_TIP 33498
#define ID_IMAGE_ROTATE_LEFT 33499
#define ID_IMAGE_ROTATE_RIGHT 33500

#define IDS_PLACE_IMAGE_FILTER 34088
#define IDS_IMAGE_NOT_READ 34089
#define IDS_IMAGE_NOT_WRITTEN 34476
// Said once when the user edits a paragraph written top to bottom, a grid of single letters, right
// to left, or in glyphs that name no characters, whose text stays as it is; or types or pastes text
// written right to left, which no paragraph takes.
#define IDS_TEXT_FIXED 34477
#define IDS_TEXT_RIGHT_TO_LEFT 34478
#define IDS_TYPED_RIGHT_TO_LEFT 34479
#define IDS_TEXT_NOT_READ 34480
// Said when a page's changes cannot be written into its content without losing a part of it that
// cannot be read (the page keeps its content).
#define IDS_CONTENT_NOT_WRITTEN 34481
// Said once when a letter typed or pasted into a paragraph does not go in for want of room: its line
// would run past the page's edge or into the text beside it.
#define IDS_TEXT_NO_ROOM 34482
