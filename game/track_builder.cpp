/*
 * Turns a ground map into scene tiles and markers. generate_clone checks the scene, loads the map,
 * checks the notes and passes the result of layout_track to build_track; a failed check sets the
 * status and ends the routine before `out` is touched. Index k means the same map character in the
 * layout and in the per-tile arrays. destroy_track has to clear the parent before the next build,
 * because building only adds children.
 */
#include "game/track_builder.h"

#include "game/state_ground.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/object_storage.h"
#include "platform/resources/resources.h"

using platform::GameObject;
using platform::Vec3;

track_build build_track(const track_scene& scene, const track_layout& layout, std::mt19937& rng,
                        const marker_setup& setup) {
    platform::Engine& engine = scene._parentClones->engine();
    const std::size_t n = layout.tiles.size();
    track_build out;
    // The two per-tile arrays are sized up front and filled by index; `_planemas` is appended to,
    // so its order is that of the note tiles along the path.
    out._stateEffects.assign(n, tile_code::plain);
    out._groundEffects.resize(n);
    out._planemas.reserve(layout.note_tiles.size());
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    // the tiles and markers are made together and destroyed together: laid side by side in blocks
    // of their own, a walk over them later reads memory in order
    const platform::ObjectStorageGroup storage;

    for (std::size_t k = 0; k < n; ++k) {
        const track_tile& t = layout.tiles[k];
        GameObject& tile = engine.instantiate(*scene._clonePlane, scene._parentClones);
        platform::Transform& tr = tile.transform();
        tr.set_local_scale(Vec3(1.8f, 1.0f, 1.8f));
        out._groundEffects[k] = platform::Ref<GameObject>(tile);

        GameObject* marker = nullptr;
        if (t.checkpoint && scene.checkPoint) {
            marker = &engine.instantiate(*scene.checkPoint, scene._parentClones);
            marker->set_active(true);  // the template is usually kept inactive
            if (setup) setup(*marker, t.marker_side);
            marker->transform().set_local_scale(Vec3(1.0f));
        }
        if (t.placed) tr.set_local_position(t.position);
        if (marker) marker->transform().set_local_position(t.marker_position);

        // Without a piece the tile still gets its code and its note entry; only the rotation and
        // `_posTo` are skipped.
        platform::Transform* piece = tr.child_count() > 0 ? &tr.child(0) : nullptr;
        if (t.code == tile_code::assembling) {
            // drawn even without a piece, so the sequence does not depend on scene content
            const float x = angle(rng);
            // Separate statements fix the order of the draws. As arguments of one Vec3 call their
            // order would be unspecified, and one seed could give different angles.
            const float y = angle(rng);
            const float z = angle(rng);
            if (piece) piece->set_local_euler_angles(Vec3(x, y, z));
        }
        if (t.sets_pos_to && piece)
            if (auto* ground = piece->game_object().get_component<state_ground>()) ground->_posTo = t.pos_to;

        out._stateEffects[k] = t.code;
        if (t.note) out._planemas.emplace_back(tile);
    }
    return out;
}

std::string ground_map_path(std::string_view adress) { return "maps/state_ground" + std::string(adress); }

platform::Routine generate_clone(const track_request& request, track_build& out, track_status& status,
                                 std::mt19937& rng) {
    status = track_status::building;
    const std::string path = ground_map_path(request._adressParse);
    const std::string who =
        "Level \"" + (request.level.empty() ? request._adressParse : request.level) + "\"";
    auto& log = platform::Log::instance();
    // Checked first: the resources are reached through `_parentClones`, and the layout needs the
    // template's position.
    if (!request.scene._clonePlane || !request.scene._parentClones) {
        log.error(who + " cannot start: its path has no " +
                  (request.scene._clonePlane ? "tile parent" : "template tile") + " to build " + path +
                  ".txt with");
        status = track_status::missing_scene;
        co_return;
    }
    std::string map;
    try {
        map = request.scene._parentClones->engine().resources().load_text(path);
    } catch (const platform::ResourceError& e) {
        log.error(who + " cannot start: its ground map " + path + ".txt cannot be read: " + e.what());
        status = track_status::missing_map;
        co_return;
    }
    if (request.note_starts.empty()) {
        log.error(who + " cannot start: its note track has no notes to lay the ground map " + path +
                  ".txt on");
        status = track_status::no_notes;
        co_return;
    }
    const track_layout layout = layout_track(map, request.scene._clonePlane->transform().local_position(),
                                             request.cif, request.note_starts);
    // Replaced as a whole, and only after the checks have passed, so a failed build leaves the
    // earlier contents in place.
    out = build_track(request.scene, layout, rng, request.setup);
    // Set before the wait, so the result can be read while the routine is still suspended for its
    // one frame.
    status = track_status::built;
    co_await platform::next_frame();
}

void destroy_track(GameObject& parent) {
    platform::Engine& engine = parent.engine();
    const auto& kids = parent.children();
    // a long path's tiles are far apart in memory from the last one touched: the tiles a few
    // places ahead are asked for while this one is marked
    constexpr std::size_t ahead = 4;
    // The test reads i and then lowers it, so the body sees size − 1 down to 0 and an empty list
    // is skipped without the unsigned index wrapping.
    for (std::size_t i = kids.size(); i-- > 0;) {
        // With 6 children, i = 5 and i = 4 prefetch children 1 and 0; below 4 nothing is left
        // ahead. The inner loop steps 64 bytes at a time to cover the whole object.
        if (i >= ahead)
            for (std::size_t b = 0; b < sizeof(GameObject); b += 64)
                __builtin_prefetch(reinterpret_cast<const char*>(kids[i - ahead].get()) + b);
        engine.destroy(*kids[i]);
    }
}
