// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lanscry's resource ids and the loaders of its images.

#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QString>

#include <vector>

inline constexpr int IDR_MAINFRAME = 128;       // icon and accelerator table
inline constexpr int IDB_SHARES256 = 129;       // 144 x 16 strip, 8 bits per pixel
inline constexpr int IDB_SHARES16 = 130;        // 144 x 16 strip, 4 bits per pixel
inline constexpr int IDC_LINK_CURSOR = 131;     // the About link's hand cursor
inline constexpr int IDB_SORT_ASCENDING = 132;  // header arrow, apex up
inline constexpr int IDB_SORT_DESCENDING = 133;
inline constexpr int IDD_LANSCRY_DIALOG = 102;
inline constexpr int IDC_SHARE_LIST = 1000;
inline constexpr int IDC_MACHINE = 1001;
inline constexpr int IDC_REFRESH = 1002;
inline constexpr int IDC_LINK = 1003;
inline constexpr int IDCANCEL_BUTTON = 2;

inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDS_SHARE_NAME = 102;
inline constexpr int IDS_SHARE_TYPE = 103;
inline constexpr int IDS_USERS = 104;
inline constexpr int IDS_PATH = 105;
inline constexpr int IDS_COMMENT = 106;
inline constexpr int IDS_OPEN_SHARE = 107;
inline constexpr int IDS_COPY_ADDRESS = 108;
inline constexpr int IDS_CONNECT_AS = 109;
// Added to the reason line after a refused listing.
inline constexpr int IDS_CONNECT_AS_HINT = 110;
// The Machine field's list while nothing has been found.
inline constexpr int IDS_SEARCHING = 111;
// The context menu's "Sort By" submenu and its entries, one a column, left
// to right.
inline constexpr int IDS_SORT_BY = 112;
inline constexpr int IDS_SORT_BY_NAME = 113;
inline constexpr int IDS_SORT_BY_TYPE = 114;
inline constexpr int IDS_SORT_BY_USERS = 115;
inline constexpr int IDS_SORT_BY_PATH = 116;
inline constexpr int IDS_SORT_BY_COMMENT = 117;

// The system-menu command of the About entry.
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;

// Magenta, the transparent colour of the row-image strips.
inline constexpr QRgb kStripMaskColor = 0xFFFF00FFu;

// Makes the compiled-in resources available (idempotent).
void InitLanscryResources();

// The string table.
QString LoadString(int id);

// A bitmap resource as stored (indexed images keep their colour table).
QImage LoadBitmapResource(int id);

// A bitmap with its 3-D colours mapped to `palette`: RGB(192,192,192) becomes
// the button face, RGB(128,128,128) the shadow (QPalette::Dark) and
// RGB(223,223,223) the light colour; white and all else stay.
QPixmap LoadMap3DColors(int id, const QPalette& palette);

// A header arrow (IDB_SORT_ASCENDING or IDB_SORT_DESCENDING) in colours that
// stand out on the header: its face RGB(192,192,192) becomes the shadow
// (QPalette::Dark), its shadow RGB(128,128,128) the heading text
// (QPalette::ButtonText); white stays white.
QPixmap LoadHeaderArrow(int id, const QPalette& palette);

// The nine 16 x 16 row images cut from strip `id`, magenta transparent.
std::vector<QIcon> LoadShareImages(int id);

// Icon 128 at 16 and 32 pixels.
QIcon LoadProgramIcon();
QPixmap LoadProgramIcon(int size);
