#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/Vector2.h"

namespace Brul::SDKFramework {

// The device and utility services for the hot-update code, with defaults
// that need no native SDK. Texts are optional where a platform may answer
// with none (a Java null), which stays absent rather than "". Make objects with Create<T>(), which runs the
// object's own OnInit as the last step of construction. Main thread.
class BaseFuncPlugin {
public:
    // The configured publication notice that GetXmlData gives for "Publisher".
    static constexpr const char* PublicationNotice =
        "著作权人：布鲁游戏 出版单位：布鲁数字出版社 审批文号：布审[2026]0001号 出版物号：ISBN "
        "000-0-0000-0000-0";

    virtual ~BaseFuncPlugin() = default;

    template <class T = BaseFuncPlugin>
    static std::shared_ptr<T> Create() {
        auto plugin = std::make_shared<T>();
        static_cast<BaseFuncPlugin&>(*plugin).OnInit();
        return plugin;
    }

    virtual void OnInit();
    virtual void InitApp(int hashCode, const std::string& jsonStr);
    virtual std::optional<std::string> GetPackageID();
    virtual std::optional<std::string> GetChannelId();
    virtual std::optional<std::string> GetNetworktype();
    virtual std::optional<std::string> GetAppVer();
    virtual std::optional<std::string> GetDeviceId();
    virtual int GetNotchHeight(platform::engine::Vector2 size);
    // The notice for exactly "Publisher", else "".
    virtual std::optional<std::string> GetXmlData(const std::string& key);
    // Puts `str` on the engine's clipboard (engine::Clipboard).
    virtual void CopyTextToClipboard(const std::string& str);
    virtual void Release();
    virtual void SaveImage(const std::string& path);
};

}  // namespace Brul::SDKFramework
