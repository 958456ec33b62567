#pragma once

#include <string>
#include <vector>

#include "engine/JsonUtility.h"

namespace Qel {

// The distribution channels of the game per platform family, a data asset
// stored with the build (as JSON through the engine's mapper). The start-up
// layer does not read it; it is for the hot-update code. The editor texts
// below are the asset's labels.
struct BrulSDKConfig {
    static constexpr const char* MenuName = "BrulSDK/SDKConfig";
    static constexpr const char* FileName = "BrulSDKConfig";

    struct WXChannelConfig {
        std::string wxAppId;
        std::string desc;
        std::string adUnitId;

        static constexpr const char* wxAppIdHint = "微信小游戏 AppID（用于多渠道匹配）";
        static constexpr const char* descHint = "渠道描述";
        static constexpr const char* adUnitIdHint = "微信激励视频广告单元 ID";
    };
    struct TTGameChannelConfig {
        std::string ttAppId;
        std::string desc;
        std::string adUnitId;

        static constexpr const char* ttAppIdHint = "抖音小游戏 AppID（用于多渠道匹配）";
        static constexpr const char* descHint = "渠道描述";
        static constexpr const char* adUnitIdHint = "抖音激励视频广告单元 ID";
    };
    struct IOSChannelConfig {
        std::string channelId;
        std::string desc;
        std::string adAppId;

        static constexpr const char* channelIdHint = "iOS 渠道标识";
        static constexpr const char* descHint = "渠道描述";
        static constexpr const char* adAppIdHint = "iOS 广告 AppID";
    };
    struct AndroidChannelConfig {
        std::string channelId;
        std::string desc;

        static constexpr const char* channelIdHint = "Android 渠道标识（预留，当前由 AOT XML 提供）";
        static constexpr const char* descHint = "渠道描述";
    };

    std::vector<WXChannelConfig> wxChannels;
    std::vector<IOSChannelConfig> iosChannels;
    std::vector<AndroidChannelConfig> androidChannels;
    std::vector<TTGameChannelConfig> ttChannels;

    static constexpr const char* wxChannelsHeader = "微信小游戏渠道配置";
    static constexpr const char* iosChannelsHeader = "iOS 渠道配置";
    static constexpr const char* androidChannelsHeader = "Android 渠道配置（预留）";
    static constexpr const char* ttChannelsHeader = "抖音小游戏渠道配置";
};

ENGINE_JSON_FIELDS(BrulSDKConfig::WXChannelConfig, wxAppId, desc, adUnitId)
ENGINE_JSON_FIELDS(BrulSDKConfig::TTGameChannelConfig, ttAppId, desc, adUnitId)
ENGINE_JSON_FIELDS(BrulSDKConfig::IOSChannelConfig, channelId, desc, adAppId)
ENGINE_JSON_FIELDS(BrulSDKConfig::AndroidChannelConfig, channelId, desc)
ENGINE_JSON_FIELDS(BrulSDKConfig, wxChannels, iosChannels, androidChannels, ttChannels)

}  // namespace Qel
