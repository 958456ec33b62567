// Version-file addresses and the fetch with retries.

#include <cmath>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "Script.AOT/UI/MessagePanel.h"
#include "Script/Start/GameLauncher.h"
#include "engine/Application.h"
#include "engine/FrameWait.h"
#include "engine/Random.h"
#include "net/HttpRequest.h"
#include "net/HttpResult.h"
#include "net/NetworkTimeout.h"

using platform::engine::Application;
using platform::engine::RuntimePlatform;
using platform::net::HttpRequest;
using platform::net::HttpResult;

std::string GameLauncher::UrlCombine(const std::vector<std::optional<std::string>>& parts) {
    std::string combined;
    for (const auto& part : parts) {
        if (!part)
            continue;
        std::string_view text = *part;
        auto first = text.find_first_not_of("/\\");
        // An empty part, or one made of slashes alone, adds neither text nor separator.
        if (first == std::string_view::npos)
            continue;
        auto last = text.find_last_not_of("/\\");
        if (!combined.empty())
            combined += '/';
        combined += text.substr(first, last - first + 1);
    }
    return combined;
}

// The result is a folder name in the remote addresses, so it has to match the server's layout.
// Every platform without a case of its own uses the "Android" folder.
std::string GameLauncher::GetRunPlatform() {
    switch (Application::GetPlatform()) {
        case RuntimePlatform::IPhonePlayer:
            return "iOS";
        case RuntimePlatform::WebGLPlayer:
            return "WebGL";
        default:
            return "Android";
    }
}

std::string GameLauncher::GetBuildType() {
    return Application::IsDebugBuild() ? "Develop" : "Release";
}

// For 0.125 the product is 12.5, which rounds to 13 and prints "0.13"; formatting 0.125 directly
// would round the tie to even and print "0.12".
std::string GameLauncher::SecondsText(float seconds) {
    // A float times 100 is exact in a double, so the half is seen as it is and std::round takes it away
    // from zero; the hundredths then print exactly.
    const double hundredths = std::round(static_cast<double>(seconds) * 100.0);
    return fmt::format("{:.2f}", hundredths / 100.0);
}

// The answer is kept after the first call, so a marker file added or removed later has no effect
// on this launcher.
bool GameLauncher::GetIsGrayTest() {
    if (_isGrayTest)
        return *_isGrayTest;
    // With an error code passed in, a path that can't be examined counts as no marker instead of
    // throwing.
    std::error_code unreadable;
    // A folder of that name is no marker.
    _isGrayTest = std::filesystem::is_regular_file(Application::GetPersistentDataFolder() / GrayTestFileName,
                                                   unreadable);
    if (*_isGrayTest)
        Log("检测到 grayTest 文件，开启灰度测试");
    return *_isGrayTest;
}

// The fallback is cached like a real version: once "1.0.0" has been returned, the build config
// isn't asked again.
std::string GameLauncher::GetBaseVersion() {
    if (!_baseVersion.empty())
        return _baseVersion;
    auto config = LoadBuildConfig();
    _baseVersion =
        config && config->BaseVersion && !config->BaseVersion->empty() ? *config->BaseVersion : "1.0.0";
    return _baseVersion;
}

// The gray-test address leaves out the platform, build type and resource folder, so all platforms
// share one file there. The file name carries the base version, as in "baseVersion1.0.0.txt".
std::string GameLauncher::GetVersionLinkUrl() {
    auto base = UrlCombine({versionPath, GetRunPlatform(), identifier, GetBuildType(), ResPathName});
    auto name = "baseVersion" + GetBaseVersion() + ".txt";
    auto address =
        GetIsGrayTest() ? UrlCombine({versionPath, "GrayTest", identifier, name}) : UrlCombine({base, name});
    // The time in seconds makes the address differ between calls, which keeps caches from
    // answering with an old version file. Retries reuse the address they were given.
    return address + fmt::format("?t={0}", static_cast<long long>(std::time(nullptr)));
}

std::unique_ptr<HttpRequest> GameLauncher::SendVersionFileRequest(const std::string& url) {
    return HttpRequest::Get(url, platform::net::NetworkTimeout(NetworkTimeoutSeconds), VersionFileMaxBytes);
}

// Ends normally only after a success whose onSuccess has returned; there is no failure result,
// since each failed round ends in a dialog and then starts again. An error thrown by onSuccess
// reaches the caller without a retry. A given firstAttempt serves as the first try and is moved
// out, so later tries send new requests.
platform::engine::Task<> GameLauncher::SendWebRequestWithRetry(std::string url,
                                                               std::function<void(HttpRequest&)> onSuccess,
                                                               std::unique_ptr<HttpRequest> firstAttempt) {
    while (true) {
        int retryCount = 0;
        while (true) {
            // Disposed on every way out of the attempt, an error of onSuccess or the end of the task
            // included.
            std::unique_ptr<HttpRequest> req =
                firstAttempt ? std::move(firstAttempt) : SendVersionFileRequest(url);
            co_await *req;
            if (req->result == HttpResult::Success) {
                onSuccess(*req);
                co_return;
            }
            // NetworkMaxRetries counts all attempts of a round, the first included: with 3, the
            // first two failures wait and the third leads to the dialog.
            ++retryCount;
            LogError(fmt::format("网络请求失败（{0}/{1}）：{2}，结果：{3}，错误：{4}", retryCount,
                                 NetworkMaxRetries, url, platform::net::ToString(req->result), req->error));
            // An error status will not change by asking again at once.
            if (req->result == HttpResult::ProtocolError || retryCount > NetworkMaxRetries - 1)
                break;
            // The wait doubles with each failure: the base delay after the first, twice that after
            // the second. The random part keeps clients that failed together from asking again in
            // step.
            float delay = static_cast<float>(std::pow(2.0, retryCount - 1)) * NetworkRetryBaseDelay +
                          platform::engine::Random::Value();
            Log(fmt::format("等待 {0}s 后重试：{1}", SecondsText(delay), url));
            co_await platform::engine::WaitForSeconds(delay);
        }

        // Cleared before the dialog opens; a true left from an earlier round would end the wait
        // below at once.
        _networkDialogClosed = false;
        // The actions may outlive the launcher with the dialog.
        platform::engine::Ref<GameLauncher> self(this);
        auto closed = [self] {
            if (self)
                self->_networkDialogClosed = true;
        };
        // All three actions do the same, so however the dialog is closed, a new round follows.
        Qel::UI::MessagePanel::Show("网络异常", "网络连接失败，请检查网络后重试。", closed, closed, closed);
        co_await platform::engine::WaitUntil([this] { return _networkDialogClosed; });
        co_await platform::engine::WaitForSeconds(0.5f + platform::engine::Random::Value());
    }
}
