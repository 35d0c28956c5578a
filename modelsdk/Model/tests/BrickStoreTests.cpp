/*
 * Checks a static store that keeps drafts by tag, using pointer identity to tell which draft a
 * lookup returned. The store outlives a single test, so the fixture empties it before and after
 * each one. Log capture runs beside the store calls because the tests recognise a refused add by
 * the warning it logs.
 */
#include <gtest/gtest.h>

#include "modelsdk/Model/BrickDraft.h"
#include "modelsdk/Model/BrickStore.h"
#include "testing/ModelSdkLogCapture.h"

namespace
{
using VEXO::ModelSDK::Model::BrickDraft;
using VEXO::ModelSDK::Storage::BrickStore;
using VEXO::ModelSDK::Logging::LogLevel;

class BrickStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { BrickStore::ClearStore(); }
    void TearDown() override { BrickStore::ClearStore(); }

    // Null arguments are enough here, since the tests compare draft pointers and load nothing.
    static std::shared_ptr<BrickDraft> Draft() { return std::make_shared<BrickDraft>(nullptr, nullptr); }
};

TEST_F(BrickStoreTest, StoresOneDraftPerTagAndKeepsTheFirst)
{
    ZorvTesting::ModelSdkLogCapture logs;
    // Starts non-null so that the null check below proves a failed lookup clears the output
    // instead of leaving it as it was.
    std::shared_ptr<BrickDraft> found = Draft();
    EXPECT_FALSE(BrickStore::GetBrickDraft("3001", found));
    EXPECT_EQ(found, nullptr);

    auto first = Draft();
    auto second = Draft();
    BrickStore::AddBrickDraft("3001", first);
    BrickStore::AddBrickDraft("3001_3003", second);
    // Two different tags log nothing, so the single message expected below must come from the
    // repeated "3001".
    EXPECT_TRUE(logs.Warnings().empty());
    BrickStore::AddBrickDraft("3001", Draft());
    EXPECT_EQ(logs.Messages(LogLevel::Warn, "ModelSDK.Storage"),
              std::vector<std::string>{"Attempting to add an already existing nos to the brickstore"});

    ASSERT_TRUE(BrickStore::GetBrickDraft("3001", found));
    EXPECT_EQ(found, first);
    ASSERT_TRUE(BrickStore::GetBrickDraft("3001_3003", found));
    EXPECT_EQ(found, second);
    EXPECT_EQ(BrickStore::Count(), 2u);

    BrickStore::ClearStore();
    EXPECT_EQ(BrickStore::Count(), 0u);
    EXPECT_FALSE(BrickStore::GetBrickDraft("3001", found));
    EXPECT_EQ(found, nullptr);
}

TEST_F(BrickStoreTest, ANullDraftIsNotStored)
{
    ZorvTesting::ModelSdkLogCapture logs;
    BrickStore::AddBrickDraft("3001", nullptr);
    std::shared_ptr<BrickDraft> found;
    EXPECT_FALSE(BrickStore::GetBrickDraft("3001", found));
    EXPECT_EQ(logs.Messages(LogLevel::Warn, "ModelSDK.Storage").size(), 1u);
    // The tag stays free for a real draft.
    auto draft = Draft();
    BrickStore::AddBrickDraft("3001", draft);
    ASSERT_TRUE(BrickStore::GetBrickDraft("3001", found));
    EXPECT_EQ(found, draft);
}

}  // namespace
