#include "hotupdate/Assembly.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "hotupdate/AssemblyLoadError.h"
#include "hotupdate/AssemblySignature.h"
#include "hotupdate/AssemblyVerifier.h"
#include "hotupdate/VerifiedImage.h"
#include "reflection/Registry.h"
#include "support/EngineTestScope.h"
#include "support/LogCapture.h"

namespace platform::hotupdate {

namespace {

std::vector<std::uint8_t> ReadFile(const char* path) {
    std::ifstream stream(path, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (bytes.empty())
        throw std::runtime_error(std::string("cannot read ") + path);
    return bytes;
}

class AssemblyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { key = new SigningKey(GenerateSigningKey()); }
    static void TearDownTestSuite() { delete key; }
    void SetUp() override {
        reflection::Registry::ResetForTests();
        AssemblyVerifier::SetTrustedPublicKey(key->publicKey);
    }
    void TearDown() override {
        AssemblyVerifier::ResetForTests();
        reflection::Registry::ResetForTests();
    }

    static std::vector<std::uint8_t> Signed(const std::vector<std::uint8_t>& image) {
        return SignImage(image, key->privateKeyPem);
    }
    static std::vector<std::uint8_t> SignedModule(const char* path) { return Signed(ReadFile(path)); }

    static inline SigningKey* key = nullptr;
};

TEST_F(AssemblyTest, LoadsASignedModuleAndFindsItsTypesByExactFullName) {
    Assembly assembly = Assembly::Load(SignedModule(TEST_MODULE));

    EXPECT_EQ(assembly.GetName(), "HotUpdate");
    EXPECT_EQ(assembly.GetVersion(), "1.2.3");
    EXPECT_EQ(assembly.FullName(), "HotUpdate, Version=1.2.3");
    EXPECT_EQ(&assembly.GetModule(), reflection::Registry::FindModule("HotUpdate"));

    const reflection::Type* entry = assembly.GetType("EntryScene");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->FullName(), "EntryScene");
    EXPECT_TRUE(entry->IsA<engine::Component>());
    const reflection::Type* namespaced = assembly.GetType("Game.EntryScene");
    ASSERT_NE(namespaced, nullptr);
    EXPECT_NE(namespaced, entry);
    EXPECT_EQ(namespaced->Name(), "EntryScene");
    for (const char* miss :
         {"entryscene", "ENTRYSCENE", "Entry", "EntryScene ", "HotUpdate.EntryScene", "game.EntryScene", ""})
        EXPECT_EQ(assembly.GetType(miss), nullptr) << miss;
}

TEST_F(AssemblyTest, AComponentOfTheModuleAddedToAnObjectRunsItsAwake) {
    engine::EngineTestScope scope;
    engine::LogCapture capture;
    Assembly assembly = Assembly::Load(SignedModule(TEST_MODULE));

    auto entry = engine::GameObject::Create("Entry");
    auto component = entry->AddComponent(*assembly.GetType("EntryScene"));
    ASSERT_TRUE(component);
    EXPECT_EQ(capture.Texts(), std::vector<std::string>{"EntryScene.Awake"});
    EXPECT_EQ(entry->GetComponent<engine::Component>(), component);
}

// The same bytes twice: two mapped copies, two modules of one name. A later
// load of other bytes must map those bytes, not hand back an earlier object.
TEST_F(AssemblyTest, EveryLoadMapsItsOwnBytes) {
    engine::EngineTestScope scope;
    engine::LogCapture capture;
    auto image = SignedModule(TEST_MODULE);
    Assembly first = Assembly::Load(image);
    Assembly second = Assembly::Load(image);

    EXPECT_NE(&first.GetModule(), &second.GetModule());
    EXPECT_EQ(second.FullName(), first.FullName());
    EXPECT_EQ(reflection::Registry::Modules().size(), 2u);
    EXPECT_EQ(reflection::Registry::FindType("EntryScene"), first.GetType("EntryScene"));
    EXPECT_NE(second.GetType("EntryScene"), first.GetType("EntryScene"));
    EXPECT_TRUE(engine::GameObject::Create("Second")->AddComponent(*second.GetType("EntryScene")));
    EXPECT_TRUE(capture.Contains("EntryScene.Awake"));

    try {
        Assembly::Load(SignedModule(TEST_MODULE_NO_ENTRY));
        FAIL() << "an object without entry point loaded";
    } catch (const AssemblyLoadError& error) {
        EXPECT_EQ(error.Kind(), AssemblyLoadErrorKind::MissingEntryPoint) << error.what();
    }
}

// The check needs no main thread: an image checked on another thread is mapped
// by the load later, and a refused one raises the load's own error there.
TEST_F(AssemblyTest, AnImageCheckedOnAnotherThreadIsMappedLater) {
    auto check = [](std::vector<std::uint8_t> image, std::optional<PublicKey> trusted) {
        return std::async(std::launch::async, [image = std::move(image),
                                               trusted] { return VerifiedImage::Check(image, trusted); })
            .get();
    };
    VerifiedImage checked = check(SignedModule(TEST_MODULE), key->publicKey);
    EXPECT_EQ(checked.Key(), key->publicKey);
    Assembly assembly = Assembly::Load(std::move(checked));
    EXPECT_EQ(assembly.FullName(), "HotUpdate, Version=1.2.3");
    EXPECT_NE(assembly.GetType("EntryScene"), nullptr);

    const std::pair<std::optional<PublicKey>, AssemblyLoadErrorKind> refused[] = {
        {GenerateSigningKey().publicKey, AssemblyLoadErrorKind::BadSignature},
        {std::nullopt, AssemblyLoadErrorKind::NoTrustedKey}};
    for (const auto& [trusted, kind] : refused) {
        SCOPED_TRACE(ToString(kind));
        try {
            check(SignedModule(TEST_MODULE), trusted);
            ADD_FAILURE() << "checked";
        } catch (const AssemblyLoadError& error) {
            EXPECT_EQ(error.Kind(), kind);
        }
    }
    EXPECT_EQ(reflection::Registry::Modules().size(), 1u);
}

struct RefusedCase {
    const char* name;
    std::function<std::vector<std::uint8_t>()> image;
    AssemblyLoadErrorKind kind;
    // A part of the reason; empty for the loader's own text, which only has
    // to be there.
    std::string reason;
};

TEST_F(AssemblyTest, RefusesAnImageWithAReason) {
    auto module = [] { return ReadFile(TEST_MODULE); };
    auto signedModule = [=] { return Signed(module()); };
    auto withType = [=](std::uint16_t type) {
        auto image = module();
        std::memcpy(image.data() + offsetof(Elf64_Ehdr, e_type), &type, sizeof type);
        return Signed(image);
    };
    const std::string notSigned = "the image is not signed: no \"HUSIG001\" signature trailer at its end";
    const std::string noMatch = "the image's signature does not verify with the trusted public key";
    const RefusedCase cases[] = {
        {"empty", [] { return std::vector<std::uint8_t>(); }, AssemblyLoadErrorKind::BadSignature, notSigned},
        {"unsigned", module, AssemblyLoadErrorKind::BadSignature, notSigned},
        {"trailer cut short",
         [=] {
             auto image = signedModule();
             image.pop_back();
             return image;
         },
         AssemblyLoadErrorKind::BadSignature, notSigned},
        {"signed with another key", [=] { return SignImage(module(), GenerateSigningKey().privateKeyPem); },
         AssemblyLoadErrorKind::BadSignature, noMatch},
        {"flipped byte in the image",
         [=] {
             auto image = signedModule();
             image[image.size() / 2] ^= 0x01;
             return image;
         },
         AssemblyLoadErrorKind::BadSignature, noMatch},
        {"flipped byte in the signature",
         [=] {
             auto image = signedModule();
             image[image.size() - 8 - 1] ^= 0x80;
             return image;
         },
         AssemblyLoadErrorKind::BadSignature, noMatch},
        {"not ELF",
         [] {
             return Signed(std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'});
         },
         AssemblyLoadErrorKind::NotSharedObject, "the image is not an ELF file"},
        {"ELF executable", [=] { return withType(ET_EXEC); }, AssemblyLoadErrorKind::NotSharedObject,
         "the image is an ELF file but not a shared object"},
        {"ELF header only",
         [=] {
             auto image = module();
             image.resize(sizeof(Elf64_Ehdr));
             return Signed(image);
         },
         AssemblyLoadErrorKind::DlopenFailed, ""},
        {"no entry point", [] { return SignedModule(TEST_MODULE_NO_ENTRY); },
         AssemblyLoadErrorKind::MissingEntryPoint, "the image exports no HotUpdateModuleMain"},
        {"registration fails", [] { return SignedModule(TEST_MODULE_THROWS); },
         AssemblyLoadErrorKind::EntryPointFailed,
         "registering the module's types failed: the test module refuses to register"},
        {"other ABI version", [] { return SignedModule(TEST_MODULE_OLD_ABI); },
         AssemblyLoadErrorKind::EntryPointFailed,
         "the module was built for hot-update ABI version 2, the player has 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Assembly::Load(c.image());
            ADD_FAILURE() << "loaded";
        } catch (const AssemblyLoadError& error) {
            EXPECT_EQ(error.Kind(), c.kind);
            if (c.reason.empty())
                EXPECT_FALSE(error.Reason().empty());
            else
                EXPECT_EQ(error.Reason(), c.reason);
            EXPECT_EQ(error.what(), "AssemblyLoadError(" + ToString(c.kind) + "): " + error.Reason());
        }
        // Only a module whose registration ran leaves a module behind.
        bool registered =
            c.kind == AssemblyLoadErrorKind::EntryPointFailed && c.reason.starts_with("registering");
        EXPECT_EQ(reflection::Registry::Modules().size(), registered ? 1u : 0u);
        reflection::Registry::ResetForTests();
    }
}

// A build that names no key trusts none: not the demo key, whose private half
// is public, nor any other.
TEST_F(AssemblyTest, ABuildWithoutAKeyRefusesEveryModule) {
    AssemblyVerifier::ResetForTests();
    if (AssemblyVerifier::BuiltInPublicKey())
        GTEST_SKIP() << "this build trusts a HOTUPDATE_PUBLIC_KEY";
    auto demoKey = ReadFile(DEMO_PRIVATE_KEY_FILE);
    auto module = ReadFile(TEST_MODULE);
    for (const auto& image : {SignImage(module, std::string(demoKey.begin(), demoKey.end())),
                              SignedModule(TEST_MODULE), module}) {
        try {
            Assembly::Load(image);
            ADD_FAILURE() << "loaded";
        } catch (const AssemblyLoadError& error) {
            EXPECT_STREQ(error.what(),
                         "AssemblyLoadError(NoTrustedKey): no public key is trusted: the build sets no "
                         "HOTUPDATE_PUBLIC_KEY and none was set at run time");
        }
    }
    EXPECT_TRUE(reflection::Registry::Modules().empty());

    AssemblyVerifier::SetTrustedPublicKey(key->publicKey);
    EXPECT_NO_THROW(Assembly::Load(SignedModule(TEST_MODULE)));
}

}  // namespace

}  // namespace platform::hotupdate
