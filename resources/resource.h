// Resource identifiers of the program (dialogs, menus, strings, cursors, icons).
#pragma once

#define IDD_ABOUTBOX 100
#define IDR_MAINFRAME 128
#define IDR_PDFTYPE 130
#define IDS_EDIT_MENU 306
#define IDR_POPUP_EDIT 311

#define IDC_ABOUT_LOGO 1204
#define IDC_ABOUT_PRODUCT 1205
#define IDC_ABOUT_VERSION 1206
#define IDC_ABOUT_LINK 1207
#define IDC_ABOUT_NOTICE 1208

#define IDC_HAND_IDLE 32915
#define IDC_HAND_GRAB 32916

#define IDS_UNTITLED 33912
#define IDS_SAVING 34073
#define IDS_SAVE_CHANGED 34134
