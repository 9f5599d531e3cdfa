/*
 * Checks how a resource path becomes a key and how the prefab loader shares and answers requests.
 * A request files its callback under the key and leaves one pending load in eng::Resources;
 * gametest::FinishLoads completes it, and only then do the callbacks run. The tests look at the
 * state between those two steps. LoadAsync takes the full path with its prefix, while IsLoading
 * takes the key without it.
 */
#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "foundation/AsyncPrefabLoader.h"
#include "foundation/ResourcePaths.h"

namespace {

TEST(ResourceKey, DropsTheResourcesPrefix) {
  struct Case {
    const char* path;
    std::optional<std::string> key;
  };
  // The prefix is ten characters long. A path of just those ten leaves an empty key, which is
  // still a key, while the nine of "Resource/" give no key at all. Comparing optionals keeps the
  // two results apart.
  const Case cases[] = {
      {"Resources/UIPrefab/UITripleTileWindow", "UIPrefab/UITripleTileWindow"},
      {"Resources/UIPrefab/UIHomePageWindow", "UIPrefab/UIHomePageWindow"},
      {"Resources/", ""},
      {"", std::nullopt},
      {"Resource/", std::nullopt},  // too short to hold the prefix
  };
  for (const auto& c : cases) EXPECT_EQ(ToResourceKey(c.path), c.key) << c.path;
}

class AsyncPrefabLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { gametest::ResetGame(); }
  void TearDown() override { gametest::ResetGame(); }
};

TEST_F(AsyncPrefabLoaderTest, RequestsForOneScreenShareOneLoadAndAnswerInFilingOrder) {
  auto* loader = AsyncPrefabLoader::GetOrCreate();
  auto& res = eng::Resources::Get();
  std::vector<std::pair<int, AsyncPrefabLoader::Prefab>> answers;
  const std::string path = "Resources/UIPrefab/UIProbeWindow";
  loader->LoadAsync(path, [&](const AsyncPrefabLoader::Prefab& p) { answers.push_back({1, p}); });
  loader->LoadAsync(path, nullptr);  // joins without waiting for anything
  loader->LoadAsync(path, [&](const AsyncPrefabLoader::Prefab& p) { answers.push_back({2, p}); });
  // Three requests were filed for the path, yet just one load is pending.
  EXPECT_EQ(res.PendingAsync(), 1u);
  EXPECT_TRUE(loader->IsLoading("UIPrefab/UIProbeWindow"));
  EXPECT_TRUE(answers.empty());

  gametest::FinishLoads();
  // Fatal, because the lines below index both answers. The request without a callback adds none,
  // so there are two and not three.
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].first, 1);
  EXPECT_EQ(answers[1].first, 2);
  ASSERT_TRUE(answers[0].second);
  // Both callers receive the same prefab, not two copies of it.
  EXPECT_EQ(answers[0].second, answers[1].second);
  EXPECT_EQ(answers[0].second->root.value("name", ""), "UIProbeWindow");
  EXPECT_FALSE(loader->IsLoading("UIPrefab/UIProbeWindow"));

  // Once idle, a new request loads again.
  loader->LoadAsync(path, nullptr);
  EXPECT_EQ(res.PendingAsync(), 1u);
  gametest::FinishLoads();
  EXPECT_EQ(res.PendingAsync(), 0u);
}

TEST_F(AsyncPrefabLoaderTest, ACompletionThatAsksAgainStartsANewLoadAndIsAnswered) {
  // The key is idle before its callbacks run: a request filed from one of them is not dropped with them.
  auto* loader = AsyncPrefabLoader::GetOrCreate();
  const std::string path = "Resources/UIPrefab/UIProbeWindow";
  std::vector<std::string> answered;
  loader->LoadAsync(path, [&](const AsyncPrefabLoader::Prefab& p) {
    answered.push_back(p ? "first" : "first: none");
    EXPECT_FALSE(loader->IsLoading("UIPrefab/UIProbeWindow"));
    loader->LoadAsync(
        path, [&](const AsyncPrefabLoader::Prefab& q) { answered.push_back(q ? "again" : "again: none"); });
  });
  gametest::FinishLoads();
  // This round finished only the load that was pending when it began. The request filed from the
  // callback waits for the next round, so its answer is not here yet.
  EXPECT_EQ(answered, std::vector<std::string>{"first"});
  EXPECT_TRUE(loader->IsLoading("UIPrefab/UIProbeWindow"));
  gametest::FinishLoads();
  EXPECT_EQ(answered, (std::vector<std::string>{"first", "again"}));
}

TEST_F(AsyncPrefabLoaderTest, WhatIsNoScreenAnswersNoneLater) {
  // Four ways to have no screen: valid JSON that is an array, text that does not parse, a file
  // that does not exist, and an empty path, which has no key.
  gametest::WriteFile(gametest::ScreenFile("NotAScreen"), "[1, 2]");
  gametest::WriteFile(gametest::ScreenFile("Garbled"), "{ nope");
  const char* paths[] = {"Resources/UIPrefab/NotAScreen", "Resources/UIPrefab/Garbled",
                         "Resources/UIPrefab/Missing", ""};
  auto* loader = AsyncPrefabLoader::GetOrCreate();
  std::vector<std::string> answered;
  // The path pointer is captured by value because the callbacks run after the loop has ended, when
  // its variable is gone.
  for (const char* p : paths)
    loader->LoadAsync(p, [&answered, p](const AsyncPrefabLoader::Prefab& t) {
      answered.push_back(std::string(p) + (t ? ": screen" : ": none"));
    });
  // Even a request that cannot succeed does not answer inside LoadAsync, so callers can count on
  // the callback coming later in every case here.
  EXPECT_TRUE(answered.empty());
  gametest::FinishLoads();
  EXPECT_EQ(answered, (std::vector<std::string>{"Resources/UIPrefab/NotAScreen: none",
                                                "Resources/UIPrefab/Garbled: none",
                                                "Resources/UIPrefab/Missing: none", ": none"}));
}

}  // namespace
