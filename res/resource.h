#pragma once

// Resource and control numbers, shared by the resource script and the code.

#define IDS_PROJNAME 1
#define IDS_DESCRIPTION 2
#define IDS_CMD_EOLWISE 3

#define IDB_TOOLBAR_SMALL 128
#define IDB_TOOLBAR_LARGE 129

#define IDD_OPTIONS 129
#define IDD_ABOUT 130

#define IDC_VERSION 1001
#define IDC_MAIL_LINK 1002
#define IDC_WEB_LINK 1003
#define IDC_ABOUT_BUTTON 1004
#define IDC_MODE_UNIX 1005
#define IDC_MODE_WINDOWS 1006
#define IDC_MODE_DEFAULT 1007
#define IDC_FOLLOW_EDITORCONFIG 1008
#define IDC_FOLLOW_GIT 1009
