#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/scene/PooledBox.h"
#include "platform/scene/SceneParts.h"

using namespace Platform;

namespace {

// Random boxes made, replaced, moved and freed, against the values they should
// hold: every live box keeps its own part and slot, a slot freed goes to a
// later box with no owner named, and a moved box takes its slot along. Under
// AddressSanitizer a part read after its box was freed fails too.
TEST(PooledBox, RandomChangesKeepEachPartInItsOwnSlot) {
    const struct {
        const char* name;
        unsigned seed;
        int steps;
        int most;  // boxes held at most
    } cases[] = {
        {"a few boxes, heavy reuse", 1, 4000, 6},
        {"past several blocks", 2, 6000, 900},
        {"grow, then empty, then grow", 3, 6000, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(c.seed);
        auto roll = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        std::vector<PooledBox<Animator>> boxes;
        std::vector<float> model;  // each box's stateTime, -1 for an empty box
        float next = 1;
        for (int step = 0; step < c.steps; ++step) {
            const bool emptying = c.seed == 3 && step > c.steps / 3 && step < c.steps * 2 / 3;
            const int action = roll(10);
            if (boxes.empty() || (action < 4 && !emptying && static_cast<int>(boxes.size()) < c.most)) {
                boxes.push_back(PooledBox<Animator>::Make(Animator{.stateTime = next, .states = {"Run"}}));
                model.push_back(next++);
                ASSERT_TRUE(boxes.back().slot()->owner.IsNull()) << "step " << step << ": a new slot names no one";
                ASSERT_EQ(boxes.back().slot()->countedBy, nullptr) << "step " << step;
                boxes.back().slot()->owner = ObjectRef{static_cast<std::uint32_t>(step) + 1, 1};
                continue;
            }
            const std::size_t pick = static_cast<std::size_t>(roll(static_cast<int>(boxes.size())));
            if (action < 7 || emptying) {  // freed: the last box moves into its place
                boxes[pick].reset();
                boxes[pick] = std::move(boxes.back());
                model[pick] = model.back();
                boxes.pop_back();
                model.pop_back();
            } else if (action < 8) {  // emptied in place
                boxes[pick].reset();
                model[pick] = -1;
            } else if (boxes[pick]) {  // its part written through the box
                boxes[pick]->stateTime = next;
                model[pick] = next++;
            } else {  // an empty box given a part again
                boxes[pick] = PooledBox<Animator>::Make(Animator{.stateTime = next});
                model[pick] = next++;
            }
            std::set<const void*> slots;
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                ASSERT_EQ(static_cast<bool>(boxes[i]), model[i] >= 0) << "step " << step;
                if (!boxes[i]) continue;
                ASSERT_EQ(boxes[i]->stateTime, model[i]) << "step " << step;
                ASSERT_EQ(boxes[i].get(), &boxes[i].slot()->part) << "step " << step;
                ASSERT_TRUE(slots.insert(boxes[i].slot()).second) << "step " << step << ": a slot held twice";
            }
        }
    }
}

}  // namespace
