/*
 * Checks a storage class whose base form keeps nothing and answers each read with the caller's
 * default. A subclass that does keep its texts then shows how ints and floats are turned into text
 * and back.
 */
#include "Script.AOT/LocalSave/WXStorage.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <map>

namespace AOT::LocalSave {
namespace {

TEST(WXStorageTest, StoresNothingAndGivesEveryDefaultBack) {
    WXStorage storage;
    storage.SetString("k", "v");
    storage.SetInt("k", 7);
    storage.SetFloat("k", 7.5f);
    storage.Save();
    EXPECT_EQ(storage.GetString("k", "fallback"), "fallback");
    EXPECT_FALSE(storage.HasKey("k"));
    storage.Remove("k");
    storage.Clear();

    // The extremes of the range show that no int default is altered on its way back.
    for (std::int32_t value :
         {0, -1, 7, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()})
        EXPECT_EQ(storage.GetInt("k", value), value);

    // Defaults come back through decimal text, bit for bit.
    for (float value : {0.0f, -0.0f, 0.1f, 1.0f / 3.0f, -2.5e-38f, std::numeric_limits<float>::denorm_min(),
                        std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity()})
        EXPECT_EQ(std::bit_cast<std::uint32_t>(storage.GetFloat("k", value)),
                  std::bit_cast<std::uint32_t>(value))
            << value;

    EXPECT_EQ(WXStorage::GetPreloadedVersionData(), std::nullopt);
}

// A host that does keep its texts, to see the number conversions at work.
class KeepingWXStorage : public WXStorage {
public:
    // Only the two text methods are overridden. The inherited number methods and HasKey reach this
    // map through them.
    void SetString(const std::string& key, const std::string& value) override { _texts[key] = value; }
    std::string GetString(const std::string& key, const std::string& defaultValue) override {
        // Uses find because operator[] would insert an empty entry on a mere read.
        auto it = _texts.find(key);
        return it == _texts.end() ? defaultValue : it->second;
    }

private:
    std::map<std::string, std::string> _texts;
};

TEST(WXStorageTest, NumbersTravelAsDecimalTextAndBadTextGivesTheDefault) {
    KeepingWXStorage storage;
    EXPECT_FALSE(storage.HasKey("n"));
    // Written as a subtraction because 2147483648 does not fit an int, so the direct literal would
    // have a wider type.
    storage.SetInt("n", -2147483647 - 1);
    EXPECT_EQ(storage.GetString("n", ""), "-2147483648");
    EXPECT_EQ(storage.GetInt("n", 0), std::numeric_limits<std::int32_t>::min());
    EXPECT_TRUE(storage.HasKey("n"));

    storage.SetFloat("f", 0.1f);
    // The text is the short form that reads back to the same float, not a longer expansion such as
    // 0.100000001.
    EXPECT_EQ(storage.GetString("f", ""), "0.1");
    EXPECT_EQ(storage.GetFloat("f", 0.0f), 0.1f);

    // The whole text must be an int in range. Trailing letters, a leading space, a fraction and
    // 2147483648, one above the maximum, all give the default.
    for (const char* text : {"", "abc", "12abc", " 12", "2147483648", "1.5"}) {
        storage.SetString("bad", text);
        EXPECT_EQ(storage.GetInt("bad", 9), 9) << '"' << text << '"';
    }
    storage.SetString("bad", "1.5x");
    EXPECT_EQ(storage.GetFloat("bad", 9.5f), 9.5f);
    storage.SetString("bad", "");
    // An empty text counts as no entry, even though the map holds one for this key.
    EXPECT_FALSE(storage.HasKey("bad"));
}

}  // namespace
}  // namespace AOT::LocalSave
