#include <gtest/gtest.h>

#include <vector>

#include "platform/conversion/Conversion.h"
#include "platform/ecs/EcsSystems.h"

using namespace Platform;

namespace {

struct Size {
    int value = 0;
    TransformRef self;
};
THRONG_REFLECT(Size, value, self)
struct Fresh {};
THRONG_REFLECT_EMPTY(Fresh)

class SizeProvider : public Provider<Size, SizeProvider> {};
class FreshProvider : public Provider<Fresh, FreshProvider> {};

// Each run: notes the entities it sees, then does whatever the test asks.
struct Observer : IEcsSystem, IEcsInitSystem, IEcsRunSystem {
    EcsWorld* _world = nullptr;
    EcsFilterField<Inc<Size>> sizeFilter;
    std::vector<std::vector<int>> seen;  // Size values per run
    std::vector<int> seenAtInit;
    std::function<void()> during;

    void Bind(EcsBinder& b) override { b(_world, sizeFilter); }
    void Init() override {
        for (Entity e : sizeFilter) seenAtInit.push_back(_world->Get<Size>(e).value);
    }
    void Run() override {
        auto& now = seen.emplace_back();
        for (Entity e : sizeFilter) now.push_back(_world->Get<Size>(e).value);
        if (during) during();
    }
};

class ConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        tpl = engine.CreateTemplate("Sized");
        engine.AddBehaviour<ConvertToEntity>(tpl.object);
        auto& p = engine.AddBehaviour<SizeProvider>(tpl.object);
        p.value.self = TransformRef{tpl.object};
        engine.AddBehaviour<FreshProvider>(tpl.object);
    }
    ObjectRef Spawn(int value) {
        ObjectRef o = engine.Instantiate(tpl);
        engine.GetBehaviour<SizeProvider>(o)->value.value = value;
        return o;
    }
    void Start() {
        systems = std::make_unique<EcsSystems>(world, &engine);
        AttachConversion(*systems);
        observer = &systems->Add<Observer>();
        systems->Init();
    }

    Engine engine;
    EcsWorld world;
    std::unique_ptr<EcsSystems> systems;
    Observer* observer = nullptr;
    TemplateRef tpl;
};

}  // namespace

TEST_F(ConversionTest, ObjectsPresentAtStartAreEntitiesBeforeAnyInit) {
    ObjectRef a = Spawn(1);
    Spawn(2);
    Start();
    EXPECT_EQ(observer->seenAtInit, (std::vector<int>{1, 2}));
    auto* marker = engine.GetBehaviour<ConvertToEntity>(a);
    ASSERT_TRUE(marker->IsConverted());
    Entity e = marker->ConvertedEntity();
    EXPECT_TRUE(world.Has<Fresh>(e));
    EXPECT_EQ(world.Get<Size>(e).self.object, a);  // remapped to the instance
    // The providers are gone from the object; the object and its marker stay.
    EXPECT_EQ(engine.GetBehaviour<SizeProvider>(a), nullptr);
    EXPECT_EQ(engine.GetBehaviour<FreshProvider>(a), nullptr);
    EXPECT_TRUE(engine.scene.Exists(a));
}

TEST_F(ConversionTest, LaterObjectsJoinAtTheStartOfTheNextRunInCreationOrder) {
    Start();
    ObjectRef doomed;
    observer->during = [&] {
        if (observer->seen.size() != 1) return;
        Spawn(30);
        doomed = Spawn(99);  // created and destroyed before the next run
        engine.Destroy(doomed);
        Spawn(10);
    };
    // A behaviour between runs also creates one.
    engine.Frame(0.016f);
    systems->Run();
    engine.Frame(0.016f);  // end of frame: `doomed` is freed
    Spawn(50);
    systems->Run();
    systems->Run();
    ASSERT_EQ(observer->seen.size(), 3u);
    EXPECT_TRUE(observer->seen[0].empty());
    EXPECT_EQ(observer->seen[1], (std::vector<int>{30, 10, 50}));
    EXPECT_EQ(observer->seen[2], (std::vector<int>{30, 10, 50}));  // never twice
    EXPECT_EQ(world.EntityCount(), 3u);
}

TEST_F(ConversionTest, MustBeThePipelineFirstMember) {
    EcsSystems s(world, &engine);
    s.Add<Observer>();
    EXPECT_THROW(AttachConversion(s), std::logic_error);
}

// A level's build makes thousands of providers beside objects that stay, and
// the conversion frees them: they go in blocks of their own, handed back whole
// (from the general heap they left a hole between every two objects kept).
TEST_F(ConversionTest, ConvertedCopiesGiveTheirProvidersBlocksBack) {
    const std::size_t before = ProviderBase::HeldBlocks();
    for (int i = 0; i < 4000; ++i) Spawn(i);
    EXPECT_GE(ProviderBase::HeldBlocks(), before + 4) << "8,000 providers of at least 48 bytes fill several blocks";
    Start();
    EXPECT_EQ(world.EntityCount(), 4000u);
    EXPECT_LE(ProviderBase::HeldBlocks(), before + 1) << "at most the block being filled is kept";
}
