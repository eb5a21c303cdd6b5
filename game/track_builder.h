#pragma once
// Builds a level's path from its ground map: one copy of the template tile per map character under
// the level's tile parent, placed as track_layout lays it out, scaled to (1.8, 1, 1.8), with a
// checkpoint marker above every checkpoint tile, and the per-tile data the level loop reads.
//
// The level controller runs generate_clone() as its `_generateClone()` step of every preparation,
// after the note track is read and after destroy_track() has removed the previous build.
//
// Copies are made with Engine::instantiate under the tile parent, so a copy starts at the
// template's local pose there (a stray tile stays at the template tile's local position).
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "game/track_layout.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/core/tracked.h"

// The scene references a build uses; they belong to the scene.
struct track_scene {
    platform::GameObject* _clonePlane = nullptr;    // the template tile; its first child is the visible piece
    platform::GameObject* _parentClones = nullptr;  // parent of every tile and marker
    platform::GameObject* checkPoint = nullptr;     // the checkpoint marker template; none: no markers
};

// What one build leaves for the level controller; replaced by every build.
struct track_build {
    std::vector<std::int32_t> _stateEffects;  // tile type code per map character (tile_code)
    // Tile k at index k (its transform is tile k's transform). Refs, so a routine that outlives the
    // build sees a destroyed tile as none.
    std::vector<platform::Ref<platform::GameObject>> _groundEffects;
    std::vector<platform::Ref<platform::GameObject>> _planemas;  // the note tiles, in note order
};

// Gives a new, already active marker what its checkpoint component needs: the level controller
// and `side`, the travel side after turning on its tile (true: along +x).
using marker_setup = std::function<void(platform::GameObject& marker, bool side)>;

// Creates the tiles and markers of `layout` under `scene._parentClones`, all at once. The
// assembling tiles' pieces get a random rotation, three angles in [-180, 180) degrees about x,
// y and z drawn from `rng` in that order. Needs `_clonePlane` and `_parentClones`.
track_build build_track(const track_scene& scene, const track_layout& layout, std::mt19937& rng,
                        const marker_setup& setup = {});

enum class track_status {
    building,       // the routine has not finished its work
    built,          // tiles, markers and `out` are in place
    missing_scene,  // no template tile or no tile parent
    missing_map,    // the ground map could not be read
    no_notes,       // the note track gave no notes: a path without a beat is not playable
};

// One build's inputs.
struct track_request {
    std::string level;                      // names the level in the log (the controller's object name)
    std::string _adressParse;               // the per-level text naming the note track and the ground map
    std::int32_t cif = 0;                   // ticks per quarter note of the note track
    std::vector<std::int32_t> note_starts;  // the notes' start ticks (`_startSamples`), in track order
    track_scene scene;
    marker_setup setup;
};

// The resource path of a level's ground map: "maps/state_ground" + `adress` (file ".txt").
std::string ground_map_path(std::string_view adress);

// The waiting routine of one build: reads the ground map through the engine's resources, builds
// everything within the call that starts it (no yield inside), then waits one frame and ends.
// On a failure it builds nothing, leaves `out` as it was, writes one error to the engine log that
// names the level, the file and the reason, sets `status` and ends at once; the level must then
// not start. `request`, `out`, `status` and `rng` are used only before the first wait.
platform::Routine generate_clone(const track_request& request, track_build& out, track_status& status,
                                 std::mt19937& rng);

// Destroys every child of `parent` (tiles and markers of the previous build), from the last to the
// first; the engine frees them at the end of the frame.
void destroy_track(platform::GameObject& parent);
