/*
 * Checks the lifetime rules of MonoSingleton through a small component that counts its Awake
 * calls. One test takes an instance from GetOrCreate through a refused second instance, scene
 * clears and an explicit destroy; the other adds the component by hand and then destroys its node.
 * The fixture resets the game before and after each test, so no instance carries over.
 */
#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "foundation/MonoSingleton.h"

namespace {

class TestService : public MonoSingleton<TestService> {
 public:
  static constexpr const char* kNodeName = "TestService";
  int awakes = 0;

 protected:
  void Awake() override { ++awakes; }
};

class MonoSingletonTest : public ::testing::Test {
 protected:
  void SetUp() override { gametest::ResetGame(); }
  void TearDown() override {
    // ClearScene spares the registered service, so it is destroyed by name before the reset.
    TestService::DestroyInstance();
    gametest::ResetGame();
  }
};

TEST_F(MonoSingletonTest, OneRegisteredInstanceThatOutlivesScenes) {
  auto& engine = eng::Engine::Get();
  EXPECT_EQ(TestService::Instance(), nullptr);
  TestService* s = TestService::GetOrCreate();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->awakes, 1);
  EXPECT_EQ(s->node()->parent(), engine.root());
  EXPECT_EQ(s->node()->name(), "TestService");
  EXPECT_EQ(TestService::GetOrCreate(), s);

  // A newcomer destroys itself.
  eng::Node* other = engine.root()->createChild("Other");
  // Taken before AddTo, because the refused add destroys the node: the raw pointer then dangles,
  // while the handle tests false.
  eng::NodeHandle otherHandle = other->handle();
  EXPECT_EQ(TestService::AddTo(other), nullptr);
  EXPECT_FALSE(otherHandle);

  engine.ClearScene();
  EXPECT_EQ(TestService::Instance(), s);

  TestService::DestroyInstance();
  EXPECT_EQ(TestService::Instance(), nullptr);
  engine.ClearScene();
  EXPECT_EQ(engine.root()->childCount(), 0u);
}

TEST_F(MonoSingletonTest, FindsAnUnregisteredOneAndNeverAnswersADestroyedOne) {
  eng::Node* holder = eng::Engine::Get().root()->createChild("Scene")->createChild("Holder");
  auto* placed = holder->add<TestService>();
  EXPECT_EQ(TestService::Instance(), placed);
  EXPECT_EQ(placed->awakes, 0);  // found, not created

  eng::Node::Destroy(holder->parent());
  EXPECT_EQ(TestService::Instance(), nullptr);
  TestService* fresh = TestService::GetOrCreate();
  EXPECT_NE(fresh, nullptr);
  EXPECT_EQ(TestService::Instance(), fresh);
}

}  // namespace
