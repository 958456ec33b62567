/*
 * Runs the test-only reset of one class after another, so that a test does not inherit what an
 * earlier one left in the same process. A class that gains process-wide state during a boot needs
 * its line here too.
 */
#include "support/ResetProcessState.h"

#include "Script.AOT/Event/AOTEventCenter.h"
#include "Script.AOT/PackageInfo/BuildConfigReader.h"
#include "Script.AOT/UI/MessagePanel.h"
#include "Script.AOT/UI/WXInputFieldAdapter.h"
#include "Script/Start/BuiltinBundleRedirect.h"
#include "Script/Start/RemoteConfig.h"
#include "Script/Start/VersionUrl.h"
#include "Script/UI/DefaultBg.h"
#include "content/ContentSystem.h"
#include "crashreport/CrashReport.h"
#include "engine/PlayerPrefs.h"
#include "hotupdate/AssemblyVerifier.h"
#include "hotupdate/RuntimeApi.h"
#include "net/HttpClient.h"

namespace test_support {

// The type registry is left out because RegisterPlayerTypes empties it itself; a fixture that
// needs the types calls that as well.
void ResetProcessState() {
    platform::net::HttpClient::ResetForTests();
    platform::crashreport::CrashReport::ResetForTests();
    platform::engine::PlayerPrefs::ResetForTests();
    Qel::BuildConfigReader::ResetForTests();
    Qel::UI::MessagePanel::ResetForTests();
    QelConfig::RemoteConfig::ResetForTests();
    platform::content::ContentSystem::ResetForTests();
    BuiltinBundleRedirect::ResetForTests();
    platform::hotupdate::RuntimeApi::ResetForTests();
    platform::hotupdate::AssemblyVerifier::ResetForTests();
    AOT::AOTEventCenter::ResetForTests();
    VersionUrl::ResetForTests();
    DefaultBg::ResetForTests();
    WXInputFieldAdapter::ResetForTests();
}

}  // namespace test_support
