#pragma once

class CMarkup;

// The settings resource's type name and id in the executable.
inline constexpr wchar_t kConfigResourceType[] = L"xml";
inline constexpr unsigned kConfigResourceId = 104;

// Fills the reader with the settings resource of the toolkit's resource module. A missing or
// unreadable resource, or one the reader rejects, leaves the reader empty.
void LoadConfigResource(CMarkup& reader, unsigned id);
