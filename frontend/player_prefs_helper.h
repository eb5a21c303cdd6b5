#pragma once
// A thin wrapper over the engine's preference store (Engine::current()->prefs()) that saves after
// every write. Reads pass straight to the store; an absent key reads as the default given. With no
// engine running, reads answer their default and writes do nothing. Static, main thread only.
#include <string>
#include <string_view>

#include "platform/base/math.h"

class PlayerPrefsHelper {
public:
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static bool HasKey(std::string_view key);

    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    // Booleans are the integers 1 and 0; any other non-zero integer reads as true, absent as false.
    static bool GetBool(std::string_view key);
    static void SetBool(std::string_view key, bool value);

    // Vectors and rotations are stored one float per component under key + ".x", ".y", ".z" (".w").
    static void SetVector3(std::string_view key, platform::Vec3 v);
    static platform::Vec3 GetVector3(std::string_view key);  // (0, 0, 0) when absent
    static void SetQuaternion(std::string_view key, platform::Quat q);
    // Components absent from the store read as those of the identity rotation, so an unsaved
    // rotation is a usable one.
    static platform::Quat GetQuaternion(std::string_view key);
};
