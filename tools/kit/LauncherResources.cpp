#include "tools/kit/LauncherResources.h"

#include <algorithm>

namespace {

// The ids the launcher's code loads them by.
constexpr std::uint32_t kSkinPackageId = 101;
constexpr std::uint32_t kIconId = 103;
constexpr std::uint32_t kSettingsId = 104;
constexpr std::uint32_t kTrayMenuId = 105;

}  // namespace

LauncherResource SettingsResource() {
    return {ResourceKey::Named(u"XML"), ResourceKey::Id(kSettingsId), "settings (\"XML\" 104)"};
}

LauncherResource SkinResource() {
    return {ResourceKey::Named(u"ZIPRES"), ResourceKey::Id(kSkinPackageId), "skin package (\"ZIPRES\" 101)"};
}

LauncherResource IconGroupResource() {
    return {ResourceKey::Id(kIconGroupResourceType), ResourceKey::Id(kIconId), "icon (group 103)"};
}

LauncherResource TrayMenuResource() {
    return {ResourceKey::Id(kMenuResourceType), ResourceKey::Id(kTrayMenuId), "tray menu (menu 105)"};
}

std::optional<std::vector<std::uint8_t>> LauncherResourceBytes(const ResourceTree& tree,
                                                               const LauncherResource& resource) {
    const ResourceName* name = tree.Find(resource.type, resource.name);
    if (!name || name->languages.empty()) return std::nullopt;
    const auto launcherLanguage =
        std::find_if(name->languages.begin(), name->languages.end(), [](const ResourceLanguage& language) {
            return language.key.Matches(ResourceKey::Id(kLauncherLanguage));
        });
    return (launcherLanguage != name->languages.end() ? *launcherLanguage : name->languages.front())
        .data.bytes;
}

std::optional<std::string> MissingLauncherResource(const ResourceTree& tree) {
    for (const LauncherResource& resource : {SettingsResource(), IconGroupResource(), TrayMenuResource()}) {
        if (!tree.Find(resource.type, resource.name)) return std::string(resource.what);
    }
    return std::nullopt;
}
