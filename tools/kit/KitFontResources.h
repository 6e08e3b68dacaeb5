#pragma once

// The font files the Windows kit carries as RCDATA resources (KitResources.rc.in), one id each.
#define MC_KIT_FONT_REGULAR 201
#define MC_KIT_FONT_BOLD 202
#define MC_KIT_FONT_ITALIC 203
#define MC_KIT_FONT_BOLD_ITALIC 204
#define MC_KIT_FONT_CJK 205
