// How the level scene reads on the screen: captions stand out from their buttons, the percents
// carry an outline over whatever lies under them, and every level lies on water and under a sky of
// its own colours, with nothing drawn that belongs to no level.
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/menu_scene.h"
#include "frontend/carousel/re_center_cards.h"
#include "game/core_level.h"
#include "game/core_panel.h"
#include "menu_fixture.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/skybox.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace {

using platform::Color;
using platform::GameObject;

// The contrast of two colours as the accessibility guidelines measure it: from 1 (the same) to 21
// (black and white). 4.5 makes text legible; 3 sets a graphic apart from what is around it.
double luminance(Color c) {
    const auto lin = [](float v) { return v <= 0.04045f ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
double contrast(Color a, Color b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
Color scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

class MenuLooksTest : public app_testing::MenuTest {
protected:
    MenuLooksTest() {
        app::register_menu_scene(engine);
        engine.load_scene("menu");
        engine.run_frames(2);
    }
    core_panel& panel() { return *core_panel::Instance; }
    std::vector<GameObject*> roots() { return engine.active_scene()->root_objects(); }
    template <class T>
    std::vector<T*> all() {
        std::vector<T*> found;
        for (GameObject* root : roots())
            for (T* t : root->get_components_in_children<T>(true)) found.push_back(t);
        return found;
    }
    // The renderers drawn now: on active objects.
    std::vector<platform::MeshRenderer*> drawn() {
        std::vector<platform::MeshRenderer*> out;
        for (auto* r : all<platform::MeshRenderer>())
            if (r->game_object().active_in_hierarchy() && r->enabled()) out.push_back(r);
        return out;
    }
};

TEST_F(MenuLooksTest, CaptionsStandOutFromTheirButtons) {
    int captions = 0;
    for (auto* button : all<platform::Button>()) {
        auto* face = button->game_object().get_component<platform::Image>();
        if (!face) continue;
        // the button's picture runs from white at the top to 83 % grey at the bottom, tinted by the
        // face's colour and laid over the dark panels by its alpha
        const Color c = face->color();
        const Color top = scaled(c, c.a), bottom = scaled(c, 0.83f * c.a);
        for (auto* caption : button->game_object().get_components_in_children<platform::Text>(true)) {
            SCOPED_TRACE(button->game_object().name() + ": " + caption->text());
            ++captions;
            EXPECT_GE(contrast(caption->color(), top), 4.5);
            EXPECT_GE(contrast(caption->color(), bottom), 4.5);
        }
    }
    EXPECT_GE(captions, 10);
}

TEST_F(MenuLooksTest, ThePercentsCarryAnOutlineThatContrastsWithThem) {
    // the card's best over its yellow bar, the run's percent over the level's tiles and water
    const std::vector<platform::Text*> percents{
        panel()._rCenter->game_object().get_component<reCenter_cards>()->_progressText.get(),
        panel()._cLevel[0]->_textProgress.get()};
    for (platform::Text* t : percents) {
        ASSERT_NE(t, nullptr);
        SCOPED_TRACE(t->game_object().name());
        const platform::TextEffect& e = t->effect();
        EXPECT_EQ(e.kind, platform::TextEffect::Kind::outline);
        EXPECT_GE(e.color.a, 0.6f);
        EXPECT_GE(contrast(e.color, t->color()), 7.0);
        EXPECT_GE(std::min(std::abs(e.distance.x), std::abs(e.distance.y)), 2.0f);
        // the yellow of a full bar and the lightest tile (Winter's) no longer swallow the text
        EXPECT_GE(std::max(contrast(t->color(), {1, 0.8f, 0.2f, 1}), contrast(e.color, {1, 0.8f, 0.2f, 1})),
                  4.5);
    }
}

TEST_F(MenuLooksTest, EveryLevelLiesOnWaterAndUnderASkyOfItsOwn) {
    std::set<std::vector<float>> waters, skies;
    for (std::size_t i = 0; i < app::level_names.size(); ++i) {
        SCOPED_TRACE(app::level_names[i]);
        panel()._whatLevel(static_cast<int>(i));
        engine.run_frames(30);  // prepared
        ASSERT_TRUE(panel()._currentLvl->_isDoneCreateMap);

        // nothing is drawn without a look of its own (a renderer without a material shows plain white)
        std::vector<platform::MeshRenderer*> water;
        for (auto* r : drawn()) {
            SCOPED_TRACE(r->game_object().name());
            EXPECT_NE(r->shared_material(), nullptr);
            if (r->game_object().name() == "water") water.push_back(r);
        }
        ASSERT_EQ(water.size(), 1u);
        ASSERT_NE(water[0]->shared_material(), nullptr);
        const Color sea = water[0]->shared_material()->color;
        waters.insert({sea.r, sea.g, sea.b});
        const auto& sky = panel()._camera->get_component<platform::Skybox>()->material();
        ASSERT_NE(sky, nullptr);
        skies.insert({sky->color.r, sky->color.g, sky->color.b});

        // the path stands apart from its water
        const Color tile = panel()
                               ._currentLvl->_clonePlane->children()
                               .at(0)
                               ->get_component<platform::MeshRenderer>()
                               ->shared_material()
                               ->color;
        EXPECT_GE(contrast(tile, sea), 3.0);

        panel().homeBtn();
        engine.run_frames(2);
    }
    EXPECT_EQ(waters.size(), app::level_names.size());
    EXPECT_EQ(skies.size(), app::level_names.size());
}

}  // namespace
