/*
 * Gives static access to the preference store of the running engine. Each read or write fetches
 * the store through store() and falls back to a default or to nothing when there is no engine. The
 * boolean, vector and quaternion calls are built on the integer and float ones, so they inherit
 * that behaviour and the save after each write.
 */
#include "frontend/player_prefs_helper.h"

#include "platform/core/engine.h"

namespace {

// Looked up on every call and not cached, so the pointer follows the current engine and is null
// when there is none.
platform::PreferenceStore* store() {
    auto* engine = platform::Engine::current();
    return engine ? &engine->prefs() : nullptr;
}

// Builds the name of one component, for example "pos" and ".x" give "pos.x".
std::string sub_key(std::string_view key, const char* component) {
    std::string k(key);
    k += component;
    return k;
}

}  // namespace

int PlayerPrefsHelper::GetInt(std::string_view key, int defaultValue) {
    auto* s = store();
    return s ? s->get_int(key, defaultValue) : defaultValue;
}

float PlayerPrefsHelper::GetFloat(std::string_view key, float defaultValue) {
    auto* s = store();
    return s ? s->get_float(key, defaultValue) : defaultValue;
}

std::string PlayerPrefsHelper::GetString(std::string_view key, std::string_view defaultValue) {
    auto* s = store();
    return s ? s->get_string(key, defaultValue) : std::string(defaultValue);
}

bool PlayerPrefsHelper::HasKey(std::string_view key) {
    auto* s = store();
    return s && s->has_key(key);
}

void PlayerPrefsHelper::SetInt(std::string_view key, int value) {
    if (auto* s = store()) {
        s->set_int(key, value);
        s->save();
    }
}

void PlayerPrefsHelper::SetFloat(std::string_view key, float value) {
    if (auto* s = store()) {
        s->set_float(key, value);
        s->save();
    }
}

void PlayerPrefsHelper::SetString(std::string_view key, std::string_view value) {
    if (auto* s = store()) {
        s->set_string(key, value);
        s->save();
    }
}

void PlayerPrefsHelper::DeleteKey(std::string_view key) {
    if (auto* s = store()) {
        s->delete_key(key);
        s->save();
    }
}

void PlayerPrefsHelper::DeleteAll() {
    if (auto* s = store()) {
        s->delete_all();
        s->save();
    }
}

bool PlayerPrefsHelper::GetBool(std::string_view key) { return GetInt(key, 0) != 0; }

void PlayerPrefsHelper::SetBool(std::string_view key, bool value) { SetInt(key, value ? 1 : 0); }

// Three separate writes, each with its own save. The bare key is not written, so HasKey(key) does
// not tell whether a vector is stored, and DeleteKey(key) does not name its parts.
void PlayerPrefsHelper::SetVector3(std::string_view key, platform::Vec3 v) {
    SetFloat(sub_key(key, ".x"), v.x);
    SetFloat(sub_key(key, ".y"), v.y);
    SetFloat(sub_key(key, ".z"), v.z);
}

platform::Vec3 PlayerPrefsHelper::GetVector3(std::string_view key) {
    return {GetFloat(sub_key(key, ".x")), GetFloat(sub_key(key, ".y")), GetFloat(sub_key(key, ".z"))};
}

// Shares the ".x", ".y" and ".z" names with SetVector3, so a vector and a rotation under the same
// key would overwrite each other.
void PlayerPrefsHelper::SetQuaternion(std::string_view key, platform::Quat q) {
    SetFloat(sub_key(key, ".x"), q.x);
    SetFloat(sub_key(key, ".y"), q.y);
    SetFloat(sub_key(key, ".z"), q.z);
    SetFloat(sub_key(key, ".w"), q.w);
}

platform::Quat PlayerPrefsHelper::GetQuaternion(std::string_view key) {
    // glm's constructor takes w first.
    return platform::Quat(GetFloat(sub_key(key, ".w"), 1.0f), GetFloat(sub_key(key, ".x")),
                          GetFloat(sub_key(key, ".y")), GetFloat(sub_key(key, ".z")));
}
